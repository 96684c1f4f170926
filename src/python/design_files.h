// Designs held by a script: the checks one built in code must pass before
// it is analysed or stored, and storing one as a design file at any path.
//
// A design built in code passes the limits the programs apply to a design
// file (CheckDesignLimits, refused with the texts of ReadDesign), and its
// spacings and line impedance must be finite, which a fixed-column file
// cannot fail to be. Storing it further needs every value to show in its
// fixed-column field, as the keyboard dialogue demands of a typed answer:
// no asterisks, and no measure above 0 that would read back as 0. Values
// are then rounded to the field's decimals, as the dialogue's file has them.
#ifndef QYX_PYTHON_DESIGN_FILES_H_
#define QYX_PYTHON_DESIGN_FILES_H_

#include <string>

#include "design/design_file.h"
#include "model/model.h"

namespace qyx {

// The first value of `design` a design built in code may not hold;
// refused() is false when there is none. `line` stays 0.
DesignRefusal InMemoryRefusal(const YagiDesign& design);

// The first value of `design` that its field in the design file cannot show.
DesignRefusal FixedColumnRefusal(const YagiDesign& design);

// The bytes of the design file of `design`, written by WriteDesign through
// the record engine (into a private temporary directory, so that the
// target's own name never has to pass as a unit's file name). `error` is
// set when they could not be made.
std::string DesignFileBytes(const YagiDesign& design, std::string& error);

enum class StoreOutcome { kStored, kExists, kFailed };

// Writes `bytes` to `path` through a temporary file beside it, renamed into
// place once complete, so that a failure leaves any earlier file as it was.
// An existing file is replaced only when `replace` is true. `error` names
// the cause of kFailed.
StoreOutcome StoreFile(const std::string& path, const std::string& bytes, bool replace,
                       std::string& error);

}  // namespace qyx

#endif  // QYX_PYTHON_DESIGN_FILES_H_
