/*
 * Turns analysis records into plain strings, so a test can compare whole results with one equality
 * check. Every text goes through readable, which writes code points as UTF-8 and shows the two
 * tag-bracket values as '<' and '>'. The describe overloads format one term, tag assignment or
 * sentence. The list, graph and lattice functions walk next and alternative links and call
 * describe for each record they reach. No state is kept between calls: each function only reads
 * the records it is given and builds new strings.
 */
#include "tests/support/analysis/term_dump.h"

#include "kit/analysis/stage_interfaces.h"
#include "tools/writers/utf8.h"

#include <map>

namespace velnor_test {

std::string readable(const std::u32string& s) {
    std::string out;
    for (char32_t c : s) {
        // The two highest 32-bit values are the tag brackets. They are not code points UTF-8 can
        // encode, so each is written as a single ASCII mark instead.
        if (c == 0xFFFFFFFEu) {
            out += '<';
        } else if (c == 0xFFFFFFFFu) {
            out += '>';
        } else {
            writers::append_utf8(out, c);
        }
    }
    return out;
}

std::string readable(const velnor::text& t) {
    std::u32string s;
    // Collects each character's code into a UTF-32 string, so both overloads share one formatter,
    // bracket mapping included.
    for (unsigned long i = 0; i < t.length(); ++i)
        s += static_cast<char32_t>(t[i].code());
    return readable(s);
}

std::string describe(const velnor::term& t, unsigned fields) {
    std::string out = readable(t.name());
    // Offsets and attribute always come as one group. A term at 0-3 with attribute 4 and number 0,
    // under show_all, gives "Mr.(0-3,4)#0".
    if (fields & show_offsets)
        out += "(" + std::to_string(t.start_char_offset()) + "-" + std::to_string(t.end_char_offset()) + "," +
               std::to_string(static_cast<unsigned>(t.attribute())) + ")";
    if (fields & show_number)
        out += "#" + std::to_string(t.number());
    return out;
}

std::vector<std::string> term_list(const velnor::term* first, unsigned fields, const velnor::term* end) {
    std::vector<std::string> out;
    // Stops at end or at a null next link, whichever comes first. So end = nullptr walks the whole
    // chain, and a null first gives an empty list.
    for (const velnor::term* t = first; t != end && t != nullptr; t = t->next())
        out.push_back(describe(*t, fields));
    return out;
}

std::string dump_terms(const velnor::term* first, unsigned fields, const velnor::term* end) {
    std::string out;
    // A single blank goes between entries, with none before the first.
    for (const std::string& s : term_list(first, fields, end))
        out += (out.empty() ? "" : " ") + s;
    return out;
}

std::string alternatives(const velnor::term& t, unsigned fields) {
    std::string out = describe(t, fields);
    // Follows alternative links from t itself, so t is written once at the front and only its
    // alternatives follow " alt ".
    for (const velnor::term* a = t.alternative(); a; a = a->alternative())
        out += " alt " + describe(*a, fields);
    return out;
}

std::vector<std::string> term_graph(const velnor::term* first, unsigned fields) {
    std::vector<std::string> out;
    // Unlike term_list, this has no end bound: the walk runs until the next link is null.
    for (const velnor::term* t = first; t; t = t->next())
        out.push_back(alternatives(*t, fields));
    return out;
}

std::vector<const velnor::term*> stem_parts(const velnor::term& stem) {
    std::vector<const velnor::term*> parts{&stem};
    // Each candidate is compared with stem's own corresponding term, not with the previous part's.
    // So the run holds every consecutive term stemming the same word: "dog" then "house" for one
    // word give {dog, house}.
    while (parts.back()->next() && parts.back()->next()->corresponding_term() == stem.corresponding_term())
        parts.push_back(parts.back()->next());
    return parts;
}

std::string stem_alternatives(const velnor::term& first, unsigned fields, const found_test& found) {
    std::string out;
    // Each alternative is its own chain of parts. The first is written bare and each later one
    // after " alt ".
    for (const velnor::term* a = &first; a; a = a->alternative()) {
        if (a != &first)
            out += " alt ";
        for (const velnor::term* p : stem_parts(*a))
            out += (p == a ? "" : ">") + describe(*p, fields) + (found && !found(*p) ? "?" : "");
    }
    return out;
}

std::vector<std::string> stem_graph(const velnor::term* first, unsigned fields, const found_test& found) {
    std::vector<std::string> out;
    // Steps past every part of the first alternative, so a compound dog>house yields one line and
    // no second line starting at house.
    for (const velnor::term* t = first; t; t = stem_parts(*t).back()->next())
        out.push_back(stem_alternatives(*t, fields, found));
    return out;
}

std::vector<std::string> tagged_stem_graph(const velnor::tagged_stemming_interface& stage,
                                           const velnor::sentence* s) {
    std::vector<std::string> out;
    for (const velnor::tag_assignment* a = stage.first_tag_assignment(s); a; a = a->next()) {
        // A line starts with the assignment's term name, or with '?' when it has no term.
        std::string line = a->corresponding_term() ? readable(a->corresponding_term()->name()) : "?";
        for (const velnor::tag_assignment* alt = a; alt; alt = alt->alternative()) {
            line += " " + readable(alt->name()) + "{";
            // The stems of one assignment form an alternative chain. Comparing with a fresh
            // get_corresponding_stems call picks out the first stem, which gets no '|'. Each stem
            // the stage's found refuses gets '?'.
            for (const velnor::term* stem = stage.get_corresponding_stems(alt); stem; stem = stem->alternative())
                line += (stem == stage.get_corresponding_stems(alt) ? "" : "|") + readable(stem->name()) +
                        (stage.found(stem) ? "" : "?");
            line += "}";
        }
        out.push_back(line);
    }
    return out;
}

std::string describe(const velnor::tag_assignment& a, bool number) {
    // The number is appended only when asked: "Nn#0" with it, "Nn" without.
    return readable(a.name()) + (number ? "#" + std::to_string(a.number()) : "");
}

std::vector<std::string> tag_graph(const velnor::tag_assignment* first, bool numbers,
                                   const velnor::tag_assignment* end) {
    std::vector<std::string> out;
    // A null first, or reaching end, stops the walk. The alternatives of each main assignment go
    // on that assignment's line after " alt ".
    for (const velnor::tag_assignment* a = first; a && a != end; a = a->next()) {
        std::string line = (a->corresponding_term() ? readable(a->corresponding_term()->name()) : "?") + " " +
                           describe(*a, numbers);
        for (const velnor::tag_assignment* alt = a->alternative(); alt; alt = alt->alternative())
            line += " alt " + describe(*alt, numbers);
        out.push_back(line);
    }
    return out;
}

std::string sentence_text(const velnor::sentence& s) {
    std::string out;
    const velnor::term* previous = nullptr;
    // end_token is exclusive, and a null next link also stops the walk.
    for (const velnor::term* t = s.first_token(); t && t != s.end_token(); t = t->next()) {
        // A blank goes in only where the offsets leave a gap. "Ask" at 0-3 and "Maj." from 4 give
        // "Ask Maj.", while "word" ending at 4 and "." starting at 4 give "word.".
        if (previous && previous->end_char_offset() < t->start_char_offset())
            out += ' ';
        out += readable(t->name());
        previous = t;
    }
    return out;
}

std::string describe(const velnor::sentence& s) {
    std::string out = "#" + std::to_string(s.number());
    if (s.next())
        out += " next #" + std::to_string(s.next()->number());
    if (s.alternative())
        out += " alt #" + std::to_string(s.alternative()->number());
    return out + " \"" + sentence_text(s) + "\"";
}

std::vector<std::string> sentence_lattice(const velnor::sentence* first) {
    // Keyed by sentence number, so the output comes out in number order. A sentence reached
    // through several links is described once.
    std::map<int, const velnor::sentence*> found;
    std::vector<const velnor::sentence*> queue;
    if (first)
        queue.push_back(first);
    // Breadth-first over next and alternative links, using the vector as the queue. The size is
    // read again on each pass because pushes grow it.
    for (std::size_t i = 0; i < queue.size(); ++i) {
        const velnor::sentence* s = queue[i];
        // A number already seen means that sentence and its links were already queued, which also
        // ends any cycle.
        if (!found.insert(std::make_pair(s->number(), s)).second)
            continue;
        if (s->next())
            queue.push_back(s->next());
        if (s->alternative())
            queue.push_back(s->alternative());
    }
    std::vector<std::string> out;
    for (const auto& f : found)
        out.push_back(describe(*f.second));
    return out;
}

}  // namespace velnor_test
