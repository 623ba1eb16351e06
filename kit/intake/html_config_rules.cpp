/*
 * Answers the scanner's markup questions by looking names up in whichever html_config the rules
 * currently point at. Nothing is cached, so after use() every answer comes from the new
 * configuration. Five kinds of markup are plain set membership, segment markup is marked by a
 * nonzero priority, and an optional end tag is found among all entries stored for its start tag.
 */
#include "kit/intake/html_config_rules.h"

namespace velnor {

namespace {

bool holds(const html_config::tag_set& tags, const text& name) { return tags.find(name) != tags.end(); }

}  // namespace

bool html_config_rules::empty_markup(const text& name) const { return holds(s_config->empty_markup(), name); }

bool html_config_rules::multimedia_markup(const text& name) const {
    return holds(s_config->multimedia_markup(), name);
}

bool html_config_rules::embedded_markup(const text& name) const {
    return holds(s_config->embedded_markup(), name);
}

bool html_config_rules::remove_region(const text& name) const { return holds(s_config->remove_region(), name); }

bool html_config_rules::remove_markup(const text& name) const { return holds(s_config->remove_markup(), name); }

// When the name is not segment markup, priority is left untouched and false is returned.
bool html_config_rules::segment_markup(const text& name, unsigned long& priority) const {
    const unsigned long found = s_config->segment_markup_priority(name);
    if (found == 0)
        return false;
    priority = found;
    return true;
}

bool html_config_rules::optionally_ends(const text& start_tag, const text& element) const {
    auto range = s_config->optional_end_tags().equal_range(start_tag);
    for (auto i = range.first; i != range.second; ++i)
        if ((*i).second == element)
            return true;
    return false;
}

}  // namespace velnor
