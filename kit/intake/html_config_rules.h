#ifndef VELNOR_INTAKE_HTML_CONFIG_RULES_H
#define VELNOR_INTAKE_HTML_CONFIG_RULES_H

// The markup rules of an HTML configuration as the scanner asks for them.
// The configuration keeps names exactly as its file writes them, and the
// scanner asks with lower-cased names, so upper-case entries in a file never
// match.

#include "kit/intake/html_scanner.h"
#include "kit/platform/html_config.h"

namespace velnor {

class html_config_rules : public html_markup_rules {
public:
    // The configuration belongs to the platform's cache and must outlive the
    // rules.
    explicit html_config_rules(const html_config& configuration) : s_config(&configuration) {}

    // Answers from another configuration from now on.
    void use(const html_config& configuration) { s_config = &configuration; }
    const html_config& configuration() const { return *s_config; }

    bool empty_markup(const text& name) const override;
    bool multimedia_markup(const text& name) const override;
    bool embedded_markup(const text& name) const override;
    bool remove_region(const text& name) const override;
    bool remove_markup(const text& name) const override;
    bool segment_markup(const text& name, unsigned long& priority) const override;
    bool optionally_ends(const text& start_tag, const text& element) const override;

private:
    const html_config* s_config;
};

}  // namespace velnor

#endif
