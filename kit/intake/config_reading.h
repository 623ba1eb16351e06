#ifndef VELNOR_INTAKE_CONFIG_READING_H
#define VELNOR_INTAKE_CONFIG_READING_H

// What the readers of the markup configuration files (declared with the
// platform, kit/platform/analysis_config.h) share that needs the markup
// records themselves.

#include "kit/intake/segment.h"
#include "kit/platform/analysis_config.h"

namespace velnor {

namespace config_reading {

// The first attribute of an item, checked as the common-form readers check it:
// "No first attribute found within the \"item\" markup" when there is none,
// "The first attribute in the \"item\" markup must be \"key\"" when it has
// another name.
const markup::attribute_value_pair& item_key(element item, const char* identification);

// The same check for a `list` element, with "list" in both messages.
const markup::attribute_value_pair& list_key(element list, const char* identification);

}  // namespace config_reading

}  // namespace velnor

#endif
