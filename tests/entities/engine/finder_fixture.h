#ifndef TESTS_ENTITIES_ENGINE_FINDER_FIXTURE_H
#define TESTS_ENTITIES_ENGINE_FINDER_FIXTURE_H

// A finder over a resource directory whose "english-pq-nr.config" lists
// no grouper (the normaliser hands texts back unchanged), with a document
// record of synthetic groups and entities.

#include "entities/engine/pq_finder_impl.h"
#include "tests/support/engine/entity_maker.h"
#include "tests/support/platform/resource_tree.h"
#include "tests/support/resources/engine_config_files.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

class FinderEntities : public ::testing::Test {
protected:
    FinderEntities() {
        files.language_independent();
        files.normaliser("english", {{{"PERSON", "", {}}}});
        make.record.set_language("english");
        finder.reset(new PQ_Finder_Impl(tree.root().c_str()));
    }
    ~FinderEntities() override {
        for (CVPQ_Entity* e : made)
            delete e;
    }

    // A group of the record's group vector; its words become its tokens.
    pq_group* group(const std::string& text, const std::string& category, unsigned long start,
                    unsigned long sentence = 0) {
        pq_group* g = make.make_group(text, category, start, sentence);
        make.record.groups.push_back(g);
        return g;
    }
    // The entities of the record's sorted groups; the fixture deletes them.
    std::vector<CVPQ_Entity*> create() {
        make.record.sort_groups_by_offset(0, false);
        std::vector<CVPQ_Entity*> out;
        finder->create_entities(make.record, {}, "english", out);
        made.insert(made.end(), out.begin(), out.end());
        return out;
    }
    // A group entity that the fixture does not hold: for the steps that
    // consume entities.
    CVPQ_Entity* loose(const std::string& text, const std::string& category, unsigned long start) {
        return make.give(make.group_entity(text, category, start));
    }
    // Entities the fixture deletes.
    std::vector<CVPQ_Entity*>& owned(std::vector<CVPQ_Entity*>& v) {
        made.insert(made.end(), v.begin(), v.end());
        return v;
    }

    // "text/CATEGORY@start-end m<method>", then [alternatives] and
    // {sub-entities}, each described alike.
    static std::string describe(const CVPQ_Entity& e) {
        std::string s = velnor_test::utf8(e.m_text->first) + "/" + velnor_test::utf8(e.m_text->second) + "@" +
                        std::to_string(e.m_start) + "-" + std::to_string(e.m_end) + " m" +
                        std::to_string(e.m_method);
        if (!e.m_keep)
            s += " unkept";
        if (!e.m_alternatives.empty()) {
            s += " [";
            for (std::size_t i = 0; i < e.m_alternatives.size(); ++i)
                s += (i ? "; " : "") + describe(*e.m_alternatives[i]);
            s += "]";
        }
        if (!e.m_sub_entities.empty()) {
            s += " {";
            for (std::size_t i = 0; i < e.m_sub_entities.size(); ++i)
                s += (i ? "; " : "") + describe(*e.m_sub_entities[i]);
            s += "}";
        }
        return s;
    }
    static std::vector<std::string> describe(const std::vector<CVPQ_Entity*>& v) {
        std::vector<std::string> out;
        for (const CVPQ_Entity* e : v)
            out.push_back(describe(*e));
        return out;
    }

    velnor_test::resource_tree tree;
    velnor_test::engine_config_files files{tree.root()};
    velnor_test::entity_maker make;
    std::unique_ptr<PQ_Finder_Impl> finder;
    std::vector<CVPQ_Entity*> made;
};

#endif
