/*
 * Builds the part-of-speech tag table from a grammar file and keeps, per language, the
 * head-marking and word-grouper tag lists that set each entry's flags. cha_read_grammar starts the
 * table with the root entry and reads one top-level class at a time with the lisp parser. Each
 * class and its sub-classes are numbered with an explicit stack instead of recursion: add_class
 * makes every entry and pushes it on that stack. Lookups by tag scan the entries in number order
 * through match_tag, so a bare main tag finds the lowest-numbered entry that shares it.
 */
#include "kit/cjk/tag_table.h"

#include "kit/cjk/cha_files.h"
#include "kit/foundation/failure.h"
#include "kit/foundation/utf8_transcoders.h"

#include <cstring>
#include <memory>

namespace velnor {

namespace {

const char* const japanese_tagger[] = {
    "Nn+G", "Nn-Prop+G", "Nn-Prop+PG", "Nn-Prop+PL", "Nn-Prop+LOC", "Nn-Prop+PF", "Nn-Prop+O",
    "Nn-Prop+LOC", "Nn-Prop+NA", "Nn-Pron+G", "Nn-Pron+C", "Nn-Adv", "Nn+SA", "Nn+Adj", "Nn-D+Nai",
    "Nn+Kata", "Nn-Net+Pre", "Nn-D+G", "Nn-D+Adv", "Nn-D+Aux", "Nn-D+Adj", "Nn-D+PecAux", "Nn+Conj",
    "Nn+Dv", "Nn+Quote", "Nn-D+Nai", "Pre", "Adv+PreNum", "Adv+G", "Adv+P", "Adnom", "Conj", "Case+G",
    "Case+Quote", "Case+Col", "Case+Conj", "Case+Dep", "Case+Adv", "Case+Int", "Case+Para", "Case+SE",
    "Case+KA", "Case+Adnom", "Case+Advz", "Case+Pec", "Aux", "Interj", "Punct-Sent", "Punct-Comma",
    "Punct+Space", "Punct-Open", "Punct-Close", "Interj+Other", "Interj+Fill", "Misc+Other",
    "Misc+Seg", "Nn+U", "Nn-Prop+U"};

const char* const japanese_stemmer[] = {
    "Nn+G", "Nn-Prop+G", "Nn-Prop+PG", "Nn-Prop+PL", "Nn-Prop+LOC", "Nn-Prop+PF", "Nn-Prop+O",
    "Nn-Prop+LOC", "Nn-Prop+NA", "Nn-Pron+G", "Nn-Pron+C", "Nn-Adv", "Nn+SA", "Nn+Adj", "Nn-D+Nai",
    "Nn+Kata", "Nn-Ascii", "Nn-Net+Suf", "Nn-Net+Pre", "Num", "Nn-D+G", "Nn-D+Adv", "Nn-D+Aux",
    "Nn-D+Adj", "Nn-D+PecAux", "Nn+Conj", "Nn+Dv", "Nn+Quote", "Nn-D+Nai", "Pre", "Adv+PreNum",
    "Adv+G", "Adv+P", "Adnom", "Conj", "Case+G", "Case+Quote", "Case+Col", "Case+Conj", "Case+Dep",
    "Case+Adv", "Case+Int", "Case+Para", "Case+SE", "Case+KA", "Case+Adnom", "Case+Advz", "Case+Pec",
    "Interj", "Punct+Num", "Punct+G", "Punct-Sent", "Punct-Comma", "Punct+Space", "Punct-Open",
    "Punct-Close", "Interj+Other", "Interj+Fill", "Misc+Other", "Misc+Seg", "Nn+U", "Nn-Prop+U",
    "Num+Jp"};

const char* const chinese_tagger[] = {
    "Adj", "Adv+G", "Adv-BAN", "Adv-DENG", "Adv-Idiom", "Asp", "Aux", "Conj+G", "Conj-Nn", "Det", "Cl",
    "Interj", "Nn+FW", "Nn+G", "Nn-Loc", "Nn-Net+Pre", "Nn-Time", "Nn+Kata", "Part", "Prep+G",
    "Prep-Assoc+G", "Prep-Assoc-ZHI", "Prep-Assoc-DI", "Pron", "Nn-Prop+FamC", "Nn-Prop+FamR",
    "Nn-Prop+G", "Nn-Prop+GivC", "Nn-Prop+GivR", "Nn-Prop+LOC", "Punct-Comma", "Punct-Sent",
    "Punct-Sent+zh"};

const char* const chinese_stemmer[] = {
    "Adj", "Adv+G", "Adv-BAN", "Adv-DENG", "Adv-Idiom", "Asp", "Cl", "Conj+G", "Conj-Nn", "Det",
    "Interj", "Nn+FW", "Nn+G", "Nn-Loc", "Nn-Net+Pre", "Nn-Net+Suf", "Nn-Time", "Nn-Ascii", "Nn+Kata",
    "Num", "Part", "Pre+cl", "Pre+n", "Pre+nf", "Pre+q", "Pre+v", "Pre+num", "Prep+G", "Prep-Assoc+G",
    "Prep-Assoc-ZHI", "Prep-Assoc-DI", "Nn-Prop+FamC", "Nn-Prop+FamR", "Nn-Prop+G", "Nn-Prop+GivC",
    "Nn-Prop+GivR", "Nn-Prop+LOC", "Punct-Alpha    ", "Punct-Comma", "Punct-Sent", "Punct+Other",
    "Punct+Num", "Punct-Sent+zh", "Quant", "Suf+mt", "Verb+Cop", "Verb+Ex", "Verb+Int", "Verb+Trns",
    "Num+Chn", "Num+Qt", "Suf+Pl", "Matcha+A", "Matcha+B", "Matcha+C", "Matcha+D"};

const char* const chinese_grouper[] = {
    "Cl", "Nn-Ascii", "Num", "Pre+n", "Pre+nf", "Pre+q", "Pre+v", "Nn-Prop+FamC", "Nn-Prop+FamR",
    "Nn-Prop+GivC", "Nn-Prop+GivR", "Punct+Other", "Nn+Sfan", "Verb+Sfav", "Nn-Prop+Sfff", "Adj+Sfna",
    "Nn+Sfnn", "Verb+Sfnv", "Pron+Sfrr", "Adj+Svna", "Nn+Svnn", "Nn+Sfvn", "Verb+Sfvv", "Num+Chn",
    "Num+Qt", "Suf+Pl", "Matcha+A", "Matcha+B", "Matcha+C", "Matcha+D"};

const char* const thai_grouper[] = {
    "Adj", "Adv+G", "Adv+PreV", "Adv+Sent", "Nn+G", "Nn+PreV", "Nn+Title", "Nn+Unk", "Nn-Ascii",
    "Nn-Net+Pre", "Nn-Net+Suf", "Num", "Ord+PreNum", "Punct+Num", "Punct+Other", "Rept", "Verb+Act",
    "Verb+Att", "Verb+Stat"};

// Inserts every name of a built-in list; a name listed twice, such as "Nn-Prop+LOC" in the
// Japanese lists, is kept once.
template <std::size_t N>
void add_all(std::unordered_set<std::string>& set, const char* const (&names)[N]) {
    for (const char* n : names)
        set.insert(n);
}


}  // namespace

// ---- head_marking_table ----

head_marking_table::head_marking_table(const char* language) : s_language(language ? language : "") {
    // A null language becomes the empty string and, like any language not named here, starts with
    // three empty lists that only the add_* methods can fill.
    if (s_language == "japanese") {
        add_all(s_tagger, japanese_tagger);
        add_all(s_stemmer, japanese_stemmer);
    } else if (s_language == "simplified-chinese" || s_language == "traditional-chinese") {
        add_all(s_tagger, chinese_tagger);
        add_all(s_stemmer, chinese_stemmer);
        add_all(s_grouper, chinese_grouper);
    } else if (s_language == "thai") {
        add_all(s_grouper, thai_grouper);
    }
}

head_marking_table::~head_marking_table() {}

bool head_marking_table::is_tagger_head_marking_tag(const char* name) const {
    return s_tagger.count(name) != 0;
}

bool head_marking_table::is_stemmer_head_marking_tag(const char* name) const {
    return s_stemmer.count(name) != 0;
}

bool head_marking_table::apply_word_grouper(const char* name) const { return s_grouper.count(name) != 0; }

void head_marking_table::add_tagger_tag_table(const char* name) { s_tagger.insert(name); }

void head_marking_table::add_stemmer_tag_table(const char* name) { s_stemmer.insert(name); }

void head_marking_table::add_grouper_tag_table(const char* name) { s_grouper.insert(name); }

// ---- tag_table ----

// A class whose sub-classes are being numbered.
struct tag_table::open_class {
    // The entry number of this class in s_entries, 0 for the root.
    unsigned long index;
    const lisp_parser::cell* rest;  // the sub-classes not numbered yet
    // Sub-class names made so far under this class, for refusing a duplicate among siblings; the
    // same name under another parent is allowed.
    std::unordered_set<std::string> names;
};

tag_table::tag_table(const char* path, const char* language)
    : s_path(path ? path : ""), s_head_marking(language) {
    // add_class sets each entry's flags from the head-marking lists, so those lists must exist
    // before the read; the member initializers run before this body.
    cha_read_grammar(s_path.c_str());
}

tag_table::~tag_table() {}

void tag_table::refuse(const std::string& message) const {
    throw resource_wrong_syntax(message.c_str(), s_path.c_str());
}

void tag_table::cha_read_grammar(const char* path) {
    s_path = path ? path : "";
    // Everything a previous read made is dropped, and the special indices return to 0, meaning
    // absent, so the table can be reread.
    s_entries.clear();
    s_nn_g = s_space = s_katakana = s_ascii = s_unknown = 0;
    cha_file file(cha_fopen(s_path.c_str(), "r"));
    // The parser is given the encoding that cha_input_encoding picks for the table's language.
    lisp_parser parser(s_path.c_str(), cha_input_encoding(s_head_marking.language()));

    // Entry 0 is the root "BOS/EOS", with a lookup name built the same way add_class builds the
    // others, an empty path and default flags.
    entry root;
    root.name = "BOS/EOS";
    for (const char* b = root.name.c_str(); *b; ++b)
        root.lookup_name.push_back(character(static_cast<unsigned char>(*b)));
    root.lookup_name.insert(root.lookup_name.begin(), {character(0xFFFFFFFE), character('^')});
    root.lookup_name.push_back(character(0xFFFFFFFF));
    s_entries.push_back(root);

    // One open_class stands for the root across all top-level classes, so top-level names must be
    // unique across the whole file.
    open_class top{0, nullptr, {}};
    while (!parser.cha_s_feof(file.get())) {
        const lisp_parser::cell* cls = parser.s_read_main(file.get());
        if (cls)
            read_class_tree(parser, cls, top);
    }
    // Main tags are made only after every class is read. For "Nn+G" the main tag is "Nn"; a name
    // with no '+' keeps the whole name. The vector is first sized for the largest decode of that
    // many bytes plus one, then cut to the count written.
    for (entry& e : s_entries) {
        const std::string main = e.name.substr(0, e.name.find('+'));
        utf8_to_unicode decoder;
        e.main_tag.resize(decoder.unicode_string_size(main.size()) + 1);
        e.main_tag.resize(decoder.convert_byte_string(reinterpret_cast<const unsigned char*>(main.data()),
                                                      main.size(), e.main_tag.data(), true));
    }
}

// add_class pushes each class it makes, so the top of the stack is always the class whose
// sub-classes are being numbered; a class is popped once none remain. Example: for (Noun (Nn+G
// (X)) (Nn+Kata)) as the file's first class, Noun gets 1, Nn+G 2, X 3 and Nn+Kata 4.
void tag_table::read_class_tree(lisp_parser& parser, const lisp_parser::cell* top, open_class& root) {
    std::vector<open_class> open;
    add_class(parser, top, root, open);
    while (!open.empty()) {
        const lisp_parser::cell* rest = open.back().rest;
        if (!rest) {
            open.pop_back();
            continue;
        }
        // The rest is advanced before add_class, which pushes onto `open` and so changes which
        // element is at the back.
        open.back().rest = parser.cha_cdr(rest);
        const lisp_parser::cell* sub = parser.cha_car(rest);
        // The parent is copied out: opening the sub-class may move the stack.
        const std::size_t parent = open.size() - 1;
        // add_class uses `parent` only before it pushes onto `open`, so this reference is still
        // valid for every use made of it.
        open_class& p = open[parent];
        add_class(parser, sub, p, open);
    }
}

void tag_table::add_class(lisp_parser& parser, const lisp_parser::cell* cls, open_class& parent,
                          std::vector<open_class>& open) {
    std::string name = parser.cha_s_atom(parser.cha_car(cls));
    const lisp_parser::cell* subs = parser.cha_cdr(cls);

    // The new entry's number is the table's size. The root holds 0, so classes can take the
    // numbers 1 to 4095 and the 4096th class is refused.
    const unsigned long index = s_entries.size();
    if (index > max_entries - 1) {
        message m(4096);
        m << "No of part of speech tags exceed" << " the maximum limit of " << max_entries;
        refuse(static_cast<const char*>(m));
    }
    entry& up = s_entries[parent.index];
    // A parent may have at most 255 direct sub-classes; adding a 256th is refused.
    if (up.daughters.size() >= max_sub_classes)
        refuse("POS \"" + up.name + "\" has more than 255 sub-classes");

    entry e;
    // The trailing '%' is removed before the suffix is split off, so "Case/C%" yields name "Case",
    // suffix "C" and the percent flag.
    if (!name.empty() && name.back() == '%') {
        e.percent = 1;
        name.pop_back();
    }
    // Each child copies its parent's flag, so percent passes to every descendant.
    if (up.percent)
        e.percent = 1;
    const std::string::size_type slash = name.find('/');
    // Text after the first '/' is the suffix; an empty one, as in "X/", is stored as "/".
    if (slash != std::string::npos) {
        e.suffix = name.substr(slash + 1);
        if (e.suffix.empty())
            e.suffix = "/";
        e.has_suffix = true;
        name.erase(slash);
    } else if (parent.index != 0) {
        e.suffix = up.suffix;
        e.has_suffix = up.has_suffix;
    }
    // This check follows the removal of '%' and of the suffix, so "%" or "/C" alone is refused as
    // empty.
    if (name.empty())
        refuse("Empty string for POS name");
    if (!parent.names.insert(name).second)
        refuse("POS \"" + name + "\" is already defined");

    e.name = name;
    // The lookup name holds the name's bytes one per character, undecoded, unlike main_tag.
    e.lookup_name.push_back(character(0xFFFFFFFE));
    e.lookup_name.push_back(character('^'));
    for (unsigned char b : name)
        e.lookup_name.push_back(character(b));
    e.lookup_name.push_back(character(0xFFFFFFFF));
    // Example: in a file whose first class has one sub-class, that class gets number 1 and path
    // {1}, and its sub-class gets 2 and path {1, 2}.
    e.path = up.path;
    e.path.push_back(static_cast<unsigned short>(index));
    // A name shorter than three bytes compares only what it has, so "Nu" is not a numeral.
    e.numeral = name.compare(0, 3, "Num") == 0 ? 1 : 0;
    // tagger and stemmer are 1 when the name is absent from the matching list, grouper is 1 when
    // present; the lists are matched against the name after '%' and the suffix are removed.
    e.tagger = s_head_marking.is_tagger_head_marking_tag(name.c_str()) ? 0 : 1;
    e.stemmer = s_head_marking.is_stemmer_head_marking_tag(name.c_str()) ? 0 : 1;
    e.grouper = s_head_marking.apply_word_grouper(name.c_str()) ? 1 : 0;
    // The daughter number is recorded before the push_back, which may move s_entries and with it
    // the entry `up` refers to.
    up.daughters.push_back(static_cast<unsigned short>(index));
    s_entries.push_back(std::move(e));

    unsigned long* special = name == "Nn+G"          ? &s_nn_g
                             : name == "Punct+Space" ? &s_space
                             : name == "Nn+Kata"     ? &s_katakana
                             : name == "Nn-Ascii"    ? &s_ascii
                             : name == "Nn+Unk"      ? &s_unknown
                                                     : nullptr;
    // Only the first class bearing one of these names sets its index. 0 can mean absent because no
    // class gets number 0.
    if (special && *special == 0)
        *special = index;

    // The new class goes on top of the stack, so its own sub-classes are numbered before its next
    // sibling.
    open.push_back(open_class{index, subs, {}});
}

bool tag_table::match_tag(const text& tag, const char* name) {
    if (!name)
        return false;
    const unsigned long n = std::strlen(name);
    const char* plus = std::strchr(name, '+');
    const unsigned long head = plus ? static_cast<unsigned long>(plus - name) : n;
    // The tag's length must equal the whole name's or that of the part before the first '+'.
    // Either way it is at most the name's length, so name[i] stays inside the name. Example: "Nn"
    // against "Nn+G": n 4, head 2, length 2, 'N' and 'n' match, true; "Nn+" has length 3 and
    // fails.
    if (tag.length() != n && tag.length() != head)
        return false;
    for (unsigned long i = 0; i < tag.length(); ++i)
        if (tag[i].code() > 0x7F || tag[i].code() != static_cast<unsigned char>(name[i]))
            return false;
    return true;
}

bool tag_table::match_tag(const char* tag, const char* name) {
    if (!tag || !name)
        return false;
    // The same rule on bytes: exact equality, or a tag equal to the name's part before its first
    // '+'.
    if (std::strcmp(tag, name) == 0)
        return true;
    const char* plus = std::strchr(name, '+');
    return plus && std::strlen(tag) == static_cast<std::size_t>(plus - name) &&
           std::strncmp(tag, name, static_cast<std::size_t>(plus - name)) == 0;
}

unsigned long tag_table::get_pos_index(const text& tag) const {
    // Linear scan in number order, so "Nn" returns the lowest-numbered "Nn+…" entry. The root's
    // name has no '+', so only "BOS/EOS" itself matches entry 0.
    for (unsigned long i = 0; i < s_entries.size(); ++i)
        if (match_tag(tag, s_entries[i].name.c_str()))
            return i;
    message m(4096);
    m << "Tag \"" << tag << "\" does not belong to the tag set";
    throw assertion_failure(m);
}

unsigned long tag_table::get_pos_index(const char* tag) const {
    // A null tag matches no entry and is printed as empty.
    for (unsigned long i = 0; i < s_entries.size(); ++i)
        if (match_tag(tag, s_entries[i].name.c_str()))
            return i;
    message m(4096);
    m << "Tag \"" << (tag ? tag : "") << "\" does not belong to the tag set";
    throw assertion_failure(m);
}

void tag_table::refuse_position(unsigned long pos) const {
    message m(4096);
    m << "Part of speech " << pos << " is outside the tag table";
    throw resource_mangled(m, s_path.c_str());
}

text tag_table::lookup_name(unsigned long pos) const {
    // at() throws for a number past the table, so the end entry that entry_count() counts has no
    // lookup name here.
    const entry& e = at(pos);
    return text(e.lookup_name.data(), e.lookup_name.size());
}

const char* cha_input_encoding(const char* language) {
    // A null language is taken as empty and gets "utf_8"; the comparison is exact, so "Japanese"
    // also gets "utf_8".
    const std::string l = language ? language : "";
    if (l == "japanese")
        return "euc_jp";
    if (l == "traditional-chinese")
        return "big5";
    if (l == "simplified-chinese")
        return "euc_cn";
    return "utf_8";
}

}  // namespace velnor
