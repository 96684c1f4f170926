// Designs held by a script: the checks one built in code must pass before
// it is analysed or stored, and storing one as a design file at any path.
//
// A design built in code passes the limits the programs apply to a design
// file (CheckDesignLimits, refused with the texts of ReadDesign), and its
// spacings and line impedance must be finite, which a file cannot fail to
// hold. It is stored as a TOML design (TomlDesignText) or as the
// fixed-column file (WriteFixedColumnDesign), which must be able to hold it
// (FixedColumnCanHold: phased, every value within its columns); the values
// are then rounded to its fields' decimals, as qyx-batch --convert has them.
#ifndef QYX_PYTHON_DESIGN_FILES_H_
#define QYX_PYTHON_DESIGN_FILES_H_

#include <string>

#include "design/design_details.h"
#include "design/design_file.h"
#include "model/model.h"

namespace qyx {

// The first value of `design` a design built in code may not hold;
// refused() is false when there is none. `line` stays 0.
DesignRefusal InMemoryRefusal(const YagiDesign& design);

enum class DesignKind { kFixedColumn, kToml, kMaa };

// The bytes of `design` as a design file of `kind`: the TOML text, the .maa
// text (single-fed designs only), or the fixed-column file as the record engine writes it (into a private
// temporary directory, so that the target's own name never has to pass as
// a unit's file name). Empty, with `why` set, when the design cannot be
// stored so.
// A TOML design is written in details' unit, with its boom mounting.
std::string DesignFileBytes(const YagiDesign& design, DesignKind kind, std::string& why,
                            const DesignDetails& details = {});

enum class StoreOutcome { kStored, kExists, kFailed };

// Writes `bytes` to `path` through a temporary file beside it, put in place
// once complete, so that a failure leaves any earlier file as it was. An
// existing file is replaced only when `replace` is true (WriteOutputFile,
// which keeps its permissions). `error` names the cause of kFailed.
StoreOutcome StoreFile(const std::string& path, const std::string& bytes, bool replace,
                       std::string& error);

}  // namespace qyx

#endif  // QYX_PYTHON_DESIGN_FILES_H_
