// A design's label as the batch outputs show it: the stored 50 columns
// without their trailing blanks.
#ifndef QYX_IO_LABEL_TEXT_H_
#define QYX_IO_LABEL_TEXT_H_

#include <string>
#include <string_view>

#include "model/model.h"

namespace qyx {

inline std::string LabelOf(const YagiDesign& design) {
  const std::string_view label(design.Label.data(), design.Label.size());
  const std::size_t end = label.find_last_not_of(' ');
  return std::string(end == std::string_view::npos ? std::string_view() : label.substr(0, end + 1));
}

}  // namespace qyx

#endif  // QYX_IO_LABEL_TEXT_H_
