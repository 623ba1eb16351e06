/*
 * Tests the resource specification types and the hash-table keys built over them. file_spec names
 * a resource by variant and type word and derives its resource type from the word.
 * empty_resource_spec names nothing, and lexicon_spec is either a simple wrapper of one
 * specification or a composition, union or priority union of child lexicon specs. res_spec_pointer
 * and lex_spec_pointer pair a specification with a language and a directory identifier. They fill
 * in missing names, keep their own copies of the names, and hash only the language; lex keys also
 * compare a tagged flag and a deciding configuration number. Keys built with the borrowed tag must
 * answer exactly like copying keys, and the fingerprints kept in keys must never change a
 * comparison.
 */
#include "kit/platform/resource_names.h"

#include "kit/foundation/internal_assertion.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <typeinfo>
#include <vector>

namespace {

using velnor::empty_resource_spec;
using velnor::file_spec;
using velnor::lex_spec_pointer;
using velnor::lexicon_spec;
using velnor::res_spec_pointer;
using velnor::resource_spec_interface;

// Formats a pointer the way operator<< does, which is how lexicon_spec prints the addresses of its
// children.
std::string address_of(const void* p) {
    std::ostringstream os;
    os << p;
    return os.str();
}

// A word ending in "-cd" with at least one character before the suffix is a cd_resource, exactly
// "config" is a config_resource, and every other word, including the empty one, is an
// fsm_resource.
TEST(FileSpec, TypeFollowsTheTypeWord) {
    struct row {
        const char* word;
        resource_spec_interface::resource_type expected;
    } rows[] = {
        {"phrase-lexicon-cd", resource_spec_interface::cd_resource},
        {"x-cd", resource_spec_interface::cd_resource},
        {"-cd", resource_spec_interface::fsm_resource},  // needs more than the suffix
        {"cd", resource_spec_interface::fsm_resource},
        {"config", resource_spec_interface::config_resource},
        {"html-config", resource_spec_interface::fsm_resource},
        {"configs", resource_spec_interface::fsm_resource},
        {"multiword", resource_spec_interface::fsm_resource},
        {"", resource_spec_interface::fsm_resource},
    };
    for (const row& r : rows)
        EXPECT_EQ(file_spec("std", r.word).get_type(), r.expected) << r.word;
}

// The language flag defaults to use_language, so it is part of equality just like the two words.
TEST(FileSpec, EqualityCountsBothWordsAndTheLanguageFlag) {
    const file_spec base("std", "hmm");
    EXPECT_TRUE(base == file_spec("std", "hmm"));
    EXPECT_TRUE(base == file_spec("std", "hmm", file_spec::use_language));
    EXPECT_FALSE(base == file_spec("std", "hmm", file_spec::no_language));
    EXPECT_FALSE(base == file_spec("sub", "hmm"));
    EXPECT_FALSE(base == file_spec("std", "hmmm"));

    // Copying from a temporary must leave both words and the flag readable after the temporary is
    // gone.
    const file_spec copy(file_spec("pq", "grouper", file_spec::no_language));
    EXPECT_STREQ(copy.variant(), "pq");
    EXPECT_STREQ(copy.type(), "grouper");
    EXPECT_TRUE(copy.ignore_language());
}

// The original is destroyed before the copy is examined, so the copy must not refer to the
// original's strings.
TEST(FileSpec, CopyIsAnIndependentEqualFileSpec) {
    velnor::new_delete_memory_allocator memory(false);
    std::unique_ptr<file_spec> original(new file_spec("std", "abbrev"));
    std::unique_ptr<resource_spec_interface> copy(original->make_copy(memory));
    original.reset();
    ASSERT_NE(dynamic_cast<file_spec*>(copy.get()), nullptr);
    EXPECT_TRUE(*copy == file_spec("std", "abbrev"));
}

// The empty specification has the config type, copies as null, and is unequal to everything,
// itself included.
TEST(EmptyResourceSpec, NamesNothing) {
    velnor::new_delete_memory_allocator memory(false);
    const empty_resource_spec empty;
    EXPECT_EQ(empty.get_type(), resource_spec_interface::config_resource);
    EXPECT_EQ(empty.make_copy(memory), nullptr);
    EXPECT_FALSE(empty == empty);
    EXPECT_FALSE(empty == file_spec("std", "hmm"));
    // A file specification accepts only file specifications.
    EXPECT_THROW((void)(file_spec("std", "hmm") == empty), std::bad_cast);
}

// A null language becomes "no_language" and a null directory becomes "", so these keys equal, and
// hash like, keys given those names explicitly.
TEST(ResSpecPointer, MissingLanguageAndDirectoryTakeTheirDefaults) {
    velnor::new_delete_memory_allocator memory(false);
    const file_spec spec("std", "hmm");
    const res_spec_pointer null_both(&spec, &memory, nullptr, nullptr);
    const res_spec_pointer named(&spec, &memory, "no_language", "");
    EXPECT_STREQ(null_both.get_language(), "no_language");
    EXPECT_STREQ(null_both.get_id(), "");
    EXPECT_TRUE(null_both == named);
    velnor::hash<res_spec_pointer> h;
    EXPECT_EQ(h(null_both), h(named));
}

// Only the language feeds the hash, so keys that differ only in directory collide but still
// compare unequal; a different language or specification also makes them unequal.
TEST(ResSpecPointer, HashReadsOnlyTheLanguage) {
    velnor::new_delete_memory_allocator memory(false);
    const file_spec spec("std", "hmm");
    const res_spec_pointer a(&spec, &memory, "ab", "x");
    const res_spec_pointer b(&spec, &memory, "ab", "y");
    velnor::hash<res_spec_pointer> h;
    EXPECT_EQ(h(a), 583u);  // 5 * 'a' + 'b'
    EXPECT_EQ(h(a), h(b));
    EXPECT_FALSE(a == b);
    EXPECT_FALSE(a == res_spec_pointer(&spec, &memory, "ac", "x"));
    const file_spec other("sub", "hmm");
    EXPECT_FALSE(a == res_spec_pointer(&other, &memory, "ab", "x"));

    // The copy holds its own copy of the specification and its own language storage, so the
    // pointers differ while the keys still compare equal.
    const res_spec_pointer copy(a);
    EXPECT_TRUE(copy == a);
    EXPECT_NE(copy.get_spec(), a.get_spec());
    EXPECT_NE(copy.get_language(), a.get_language());
}

// Owned names sit inside the key while short and on the heap beyond that;
// either way the key and its copies keep them after the caller's go.
TEST(SpecKeys, OwnedNamesOutliveTheCallersOnEitherSideOfTheInlineRoom) {
    velnor::new_delete_memory_allocator memory(false);
    const file_spec spec("std", "hmm");
    const lexicon_spec lexicon(spec);
    const struct {
        std::string language;
        std::string directory;
    } cases[] = {
        {"english", ""},
        {"japanese", "/data/resources"},
        {std::string(30, 'l'), std::string(16, 'd')},  // both terminators fill the room exactly
        {std::string(30, 'l'), std::string(17, 'd')},  // one byte beyond it
        {"", std::string(200, 'd')},
    };
    // In the third case the names and their terminators take 31 + 17 = 48 bytes; the fourth case
    // takes 49.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language + " / " + c.directory);
        std::unique_ptr<res_spec_pointer> res_copy;
        std::unique_ptr<lex_spec_pointer> lex_copy;
        {
            std::string language = c.language;
            std::string directory = c.directory;
            const res_spec_pointer res(&spec, &memory, language.c_str(), directory.c_str());
            const lex_spec_pointer lex(&lexicon, &memory, language.c_str(), directory.c_str());
            // Overwriting the caller's strings after construction shows that the keys read their
            // own copies, not the callers'.
            language.assign(language.size(), '?');
            directory.assign(directory.size(), '?');
            EXPECT_EQ(res.get_language(), c.language);
            EXPECT_EQ(res.get_id(), c.directory);
            EXPECT_EQ(lex.get_language(), c.language);
            EXPECT_EQ(lex.get_id(), c.directory);
            // The copies are made inside the scope and checked after the source keys and strings
            // are gone.
            res_copy.reset(new res_spec_pointer(res));
            lex_copy.reset(new lex_spec_pointer(lex));
        }
        EXPECT_EQ(res_copy->get_language(), c.language);
        EXPECT_EQ(res_copy->get_id(), c.directory);
        // The borrowing key here is built over the test's own strings and compared against the
        // surviving copy.
        EXPECT_TRUE(*res_copy == res_spec_pointer(res_spec_pointer::borrowed(), spec, &memory,
                                                   c.language.c_str(), c.directory.c_str()));
        EXPECT_EQ(lex_copy->get_language(), c.language);
        EXPECT_EQ(lex_copy->get_id(), c.directory);
        EXPECT_TRUE(*lex_copy == lex_spec_pointer(lex_spec_pointer::borrowed(), lexicon, c.language.c_str(),
                                                   c.directory.c_str()));
    }
}

// The key's specification comes from the empty specification's copy, which is null. The hash value
// is pinned, and copying the key keeps both the specification and the language null.
TEST(ResSpecPointer, KeyOverAnEmptySpecificationHoldsNothing) {
    velnor::new_delete_memory_allocator memory(false);
    const empty_resource_spec empty;
    const res_spec_pointer key(&empty, &memory, "english", "dir");
    EXPECT_EQ(key.get_spec(), nullptr);
    EXPECT_EQ(velnor::hash<res_spec_pointer>()(key), 1u);
    const res_spec_pointer copy(key);
    EXPECT_EQ(copy.get_spec(), nullptr);
    EXPECT_EQ(copy.get_language(), nullptr);
}

// copy_identifier returns a fresh array that the caller frees with delete[]; null gives an empty
// string, and any other name is copied into new storage.
TEST(ResSpecPointer, CopyIdentifierOfNullIsEmpty) {
    std::unique_ptr<char[]> empty(res_spec_pointer::copy_identifier(nullptr));
    EXPECT_STREQ(empty.get(), "");
    const char* name = "custom";
    std::unique_ptr<char[]> copy(res_spec_pointer::copy_identifier(name));
    EXPECT_STREQ(copy.get(), "custom");
    EXPECT_NE(copy.get(), name);
}

// The expected text is built the same way the output is: the kind, then each child printed as a
// simple lexicon with the address of its file specification and a trailing ", ", then the closing
// brace.
TEST(LexiconSpec, PrintsKindChildrenAndAddresses) {
    const file_spec a("std", "stemmer");
    const file_spec b("std", "tagger-lexicon");
    const lexicon_spec spec(lexicon_spec::priority_union, a, b);

    std::string expected = "{lexicon_spec: priority-union ";
    for (lexicon_spec::const_iterator i = spec.first_expr(); i != spec.end_expr(); ++i)
        expected += "{lexicon_spec: simple " + address_of(&i->get_simple_spec()) + "}, ";
    expected += "}";

    std::ostringstream os;
    os << spec;
    EXPECT_EQ(os.str(), expected);

    // combo_type names the four kinds in the order listed.
    const char* kinds[] = {"simple", "composition", "union", "priority-union"};
    EXPECT_STREQ(velnor::combo_type(lexicon_spec(a)), kinds[0]);
    EXPECT_STREQ(velnor::combo_type(lexicon_spec(lexicon_spec::composition, a, b)), kinds[1]);
    EXPECT_STREQ(velnor::combo_type(lexicon_spec(lexicon_spec::simple_union, a, b)), kinds[2]);
    EXPECT_STREQ(velnor::combo_type(spec), kinds[3]);
}

// Building a combination with the simple kind fails an internal assertion; the full message is
// pinned.
TEST(LexiconSpec, SimpleCombinationIsRefused) {
    const file_spec a("std", "stemmer");
    try {
        lexicon_spec spec(lexicon_spec::simple, a, a);
        FAIL() << "built a simple combination";
    } catch (const velnor::internal_assertion_failure& e) {
        EXPECT_STREQ(e.what(), "assertion failed (c != simple) in velnor-platform");
    }
}

// get_simple_spec asserts both that the lexicon is simple and that it holds a specification, and
// each check fails with its own message.
TEST(LexiconSpec, SimpleSpecOfACombinationIsAnInternalFailure) {
    const file_spec a("std", "stemmer");
    const lexicon_spec combination(lexicon_spec::composition, a, a);
    try {
        combination.get_simple_spec();
        FAIL();
    } catch (const velnor::internal_assertion_failure& e) {
        EXPECT_STREQ(e.what(), "assertion failed (s_type == simple) in ../inc/velnor-platform");
    }
    // Wrapping the empty specification leaves the lexicon with no specification, since that
    // specification copies as null.
    const lexicon_spec over_nothing{empty_resource_spec()};
    try {
        over_nothing.get_simple_spec();
        FAIL();
    } catch (const velnor::internal_assertion_failure& e) {
        EXPECT_STREQ(e.what(), "assertion failed (s_spec != 0) in ../inc/velnor-platform");
    }
}

// The composition of a and b gains inner as a third child. inner and outer are both destroyed
// before anything is checked, so the copy must hold its own children.
TEST(LexiconSpec, DeepCopyOutlivesItsSource) {
    const file_spec a("std", "stemmer");
    const file_spec b("std", "multiword");
    std::unique_ptr<lexicon_spec> inner(new lexicon_spec(lexicon_spec::simple_union, a, b));
    std::unique_ptr<lexicon_spec> outer(new lexicon_spec(lexicon_spec::composition, a, b));
    outer->add(*inner);
    inner.reset();

    const lexicon_spec copy(*outer);
    // reference is a second copy, so the two can still be compared after outer is gone.
    const lexicon_spec reference(*outer);
    outer.reset();

    EXPECT_TRUE(copy == reference);
    int children = 0;
    for (lexicon_spec::const_iterator i = copy.first_expr(); i != copy.end_expr(); ++i)
        ++children;
    EXPECT_EQ(children, 3);
    // The third child is the union that was added, and its first child equals a.
    lexicon_spec::const_iterator last = copy.first_expr();
    ++last;
    ++last;
    EXPECT_EQ(last->type(), lexicon_spec::simple_union);
    EXPECT_TRUE(last->first_expr()->get_simple_spec() == a);
}

// Equality compares the kind, the children in order and the number of children, in both operand
// orders.
TEST(LexiconSpec, EqualityWalksTypesSpecsAndChildren) {
    const file_spec a("std", "stemmer");
    const file_spec b("std", "multiword");
    const file_spec c("std", "abbrev");
    lexicon_spec ab(lexicon_spec::composition, a, b);
    lexicon_spec abc(lexicon_spec::composition, a, b);
    abc.add(c);

    EXPECT_TRUE(lexicon_spec(a) == lexicon_spec(a));
    EXPECT_FALSE(lexicon_spec(a) == lexicon_spec(b));
    EXPECT_TRUE(ab == lexicon_spec(lexicon_spec::composition, a, b));
    EXPECT_FALSE(ab == lexicon_spec(lexicon_spec::simple_union, a, b));
    EXPECT_FALSE(ab == lexicon_spec(lexicon_spec::composition, b, a));
    EXPECT_FALSE(ab == abc);  // a longer child list
    EXPECT_FALSE(abc == ab);
}

// A lexicon with no specification answers null here and compares unequal to every lexicon, itself
// included.
TEST(LexiconSpec, MissingSimpleSpecificationEqualsNothing) {
    const file_spec a("std", "stemmer");
    const lexicon_spec present(a);
    const lexicon_spec missing{empty_resource_spec()};
    EXPECT_EQ(missing.simple_spec_or_null(), nullptr);
    EXPECT_FALSE(present == missing);
    EXPECT_FALSE(missing == present);
    EXPECT_FALSE(missing == missing);
}

// Lex keys fill in missing names as res keys do, and the specification, the language and the
// directory each decide equality separately.
TEST(LexSpecPointer, KeysCompareSpecificationLanguageAndDirectory) {
    velnor::new_delete_memory_allocator memory(false);
    const lexicon_spec spec{file_spec("std", "stemmer")};
    const lex_spec_pointer defaults(&spec, &memory, nullptr, nullptr);
    EXPECT_STREQ(defaults.get_language(), "no_language");
    EXPECT_STREQ(defaults.get_id(), "");
    EXPECT_TRUE(defaults == lex_spec_pointer(&spec, &memory, "no_language", ""));
    EXPECT_FALSE(defaults == lex_spec_pointer(&spec, &memory, "english", ""));
    EXPECT_FALSE(defaults == lex_spec_pointer(&spec, &memory, nullptr, "custom"));
    const lexicon_spec other{file_spec("sub", "stemmer")};
    EXPECT_FALSE(defaults == lex_spec_pointer(&other, &memory, nullptr, nullptr));

    velnor::hash<lex_spec_pointer> h;
    const lex_spec_pointer copy(defaults);
    EXPECT_TRUE(copy == defaults);
    EXPECT_NE(copy.get_spec(), defaults.get_spec());
    EXPECT_EQ(h(copy), h(defaults));

    // Keys over specifications that name nothing never match each other.
    const lexicon_spec missing{empty_resource_spec()};
    EXPECT_FALSE(lex_spec_pointer(&missing, &memory, "english", "") ==
                 lex_spec_pointer(&missing, &memory, "english", ""));
}

// The pools look keys up with borrowing keys: each must equal, hash and copy
// exactly as the copying key over the same names does, against every key.
TEST(LexSpecPointer, BorrowingKeyMatchesTheCopyingKey) {
    velnor::new_delete_memory_allocator memory(false);
    const lexicon_spec stemmer{file_spec("std", "stemmer")};
    const lexicon_spec sub{file_spec("sub", "stemmer")};
    const lexicon_spec bare{file_spec("std", "stemmer", file_spec::no_language)};
    const lexicon_spec missing{empty_resource_spec()};
    lexicon_spec composed(lexicon_spec::composition, file_spec("std", "stemmer"), file_spec("std", "tags"));
    lexicon_spec longer(lexicon_spec::composition, file_spec("std", "stemmer"), file_spec("std", "tags"));
    longer.add(file_spec("std", "more"));
    // A non-zero deciding configuration makes that row's keys differ from the rows that use zero.
    const unsigned long long configuration = 7;  // a configuration's serial number
    struct row {
        const lexicon_spec* spec;
        const char* language;
        const char* directory;
        bool tagged;
        unsigned long long deciding;
    };
    const row rows[] = {
        {&stemmer, nullptr, nullptr, false, 0},
        {&stemmer, "no_language", "", false, 0},
        {&stemmer, "english", nullptr, false, 0},
        {&stemmer, "english", "custom", false, 0},
        {&stemmer, "english", nullptr, true, 0},
        {&stemmer, "english", nullptr, false, configuration},
        {&sub, "english", nullptr, false, 0},
        {&bare, "english", nullptr, false, 0},
        {&missing, "english", nullptr, false, 0},
        {&composed, "english", nullptr, false, 0},
        {&longer, "english", nullptr, false, 0},
    };
    velnor::hash<lex_spec_pointer> h;
    for (const row& a : rows) {
        // The copying key takes the allocator and copies the specification; the borrowing key
        // takes the specification by reference and needs no allocator.
        const lex_spec_pointer copying(a.spec, &memory, a.language, a.directory, a.tagged, a.deciding);
        const lex_spec_pointer borrowing(lex_spec_pointer::borrowed(), *a.spec, a.language, a.directory, a.tagged,
                                         a.deciding);
        const lex_spec_pointer copy_of_borrowing(borrowing);
        EXPECT_STREQ(borrowing.get_language(), copying.get_language());
        EXPECT_STREQ(borrowing.get_id(), copying.get_id());
        EXPECT_EQ(h(borrowing), h(copying));
        // Copying a borrowing key gives a key that holds its own copy of the specification.
        EXPECT_NE(copy_of_borrowing.get_spec(), a.spec);
        for (const row& b : rows) {
            const lex_spec_pointer other(b.spec, &memory, b.language, b.directory, b.tagged, b.deciding);
            const bool expected = copying == other;
            const std::string which = std::string(a.language ? a.language : "(none)") + " / " +
                                      (b.language ? b.language : "(none)");
            EXPECT_EQ(borrowing == other, expected) << which;
            // Both operand orders are checked, so the result must not depend on which side
            // borrows.
            EXPECT_EQ(other == borrowing, other == copying) << which;
            EXPECT_EQ(copy_of_borrowing == other, expected) << which;
        }
    }
}

// The same for the keys of the cache and the resource pools. A file_spec is
// borrowed; other specifications are copied, since their copies may differ
// from them (naming nothing copies as null; the one below copies as a file).
TEST(ResSpecPointer, BorrowingKeyMatchesTheCopyingKey) {
    // Its copy is a file_spec, not another copies_as_file, so a copying key over it holds a
    // different class than the specification it was given.
    class copies_as_file : public resource_spec_interface {
    public:
        resource_type get_type() const override { return fsm_resource; }
        resource_spec_interface* make_copy(velnor::memory_allocator_interface&) const override {
            return new file_spec("std", "stemmer");
        }
        bool operator==(const resource_spec_interface& other) const override {
            // Equal to any copies_as_file and to nothing else.
            return dynamic_cast<const copies_as_file*>(&other) != nullptr;
        }
    };
    velnor::new_delete_memory_allocator memory(false);
    const file_spec stemmer("std", "stemmer");
    const file_spec sub("sub", "stemmer");
    const file_spec bare("std", "stemmer", file_spec::no_language);
    const empty_resource_spec missing;
    const copies_as_file odd;
    struct row {
        const resource_spec_interface* spec;
        const char* language;
        const char* directory;
    };
    const row rows[] = {
        {&stemmer, nullptr, nullptr}, {&stemmer, "no_language", ""}, {&stemmer, "english", nullptr},
        {&stemmer, "english", "custom"}, {&sub, "english", nullptr}, {&bare, "english", nullptr},
        {&missing, "english", nullptr}, {&odd, "english", nullptr},
    };
    velnor::hash<res_spec_pointer> h;
    for (const row& a : rows) {
        const res_spec_pointer copying(a.spec, &memory, a.language, a.directory);
        const res_spec_pointer borrowing(res_spec_pointer::borrowed(), *a.spec, &memory, a.language, a.directory);
        const res_spec_pointer copy_of_borrowing(borrowing);
        EXPECT_STREQ(borrowing.get_language(), copying.get_language());
        EXPECT_STREQ(borrowing.get_id(), copying.get_id());
        EXPECT_EQ(h(borrowing), h(copying));
        // Both keys hold a specification, or neither does; for the empty specification neither
        // does.
        EXPECT_EQ(borrowing.get_spec() == nullptr, copying.get_spec() == nullptr);
        // A copy holds either null or its own specification, never the borrowed original.
        EXPECT_TRUE(copy_of_borrowing.get_spec() == nullptr || copy_of_borrowing.get_spec() != a.spec);
        for (const row& b : rows) {
            const res_spec_pointer other(b.spec, &memory, b.language, b.directory);
            const std::string which = std::string(a.language ? a.language : "(none)") + " / " +
                                      (b.language ? b.language : "(none)");
            EXPECT_EQ(borrowing == other, copying == other) << which;
            EXPECT_EQ(other == borrowing, other == copying) << which;
            EXPECT_EQ(copy_of_borrowing == other, copying == other) << which;
        }
    }
}

}  // namespace

namespace velnor_fingerprints {

// Equal to every specification, itself included, and copied as itself: its
// equality is its own business, so no fingerprint may decide against it.
class equal_to_all : public resource_spec_interface {
public:
    resource_type get_type() const override { return fsm_resource; }
    resource_spec_interface* make_copy(velnor::memory_allocator_interface&) const override {
        return new equal_to_all;
    }
    bool operator==(const resource_spec_interface&) const override { return true; }
};

// Compares by content and needs two non-null strings; the lambdas below call it only for keys
// whose names were filled in.
bool same(const char* a, const char* b) { return std::string(a) == std::string(b); }

// The keys compare as `full` says, and fail as it fails: a file_spec
// refuses to be compared with a specification of another class.
template <class Key, class Full>
void expect_full_comparison(const Key& a, const Key& b, Full full) {
    bool expected = false;
    try {
        expected = full();
    } catch (const std::bad_cast&) {
        EXPECT_THROW((void)(a == b), std::bad_cast) << a.get_language() << " / " << b.get_language();
        return;
    }
    EXPECT_EQ(a == b, expected) << a.get_language() << a.get_id() << " / " << b.get_language() << b.get_id();
}

// Keys carry a fingerprint that rejects unequal keys before the full
// comparison; every pair must still compare as the full rule says.
TEST(SpecKeys, FingerprintsNeverOverruleTheFullComparison) {
    // joined holds the same characters as stemmer split at a different place, and "englis" is a
    // prefix of "english". These are unequal pairs that a check on joined characters or shared
    // prefixes alone would not separate, so the full comparison must still do it.
    velnor::new_delete_memory_allocator memory(false);
    const file_spec stemmer("std", "stemmer");
    const file_spec stemmer_again("std", "stemmer");
    const file_spec joined("st", "dstemmer");
    const file_spec sub("sub", "stemmer");
    const file_spec bare("std", "stemmer", file_spec::no_language);
    const empty_resource_spec missing;
    const equal_to_all odd;
    const resource_spec_interface* specs[] = {&stemmer, &stemmer_again, &joined, &sub, &bare, &missing, &odd};
    const char* languages[] = {nullptr, "english", "englis"};
    const char* directories[] = {nullptr, "custom"};
    // Every specification with every language and directory gives 7 × 3 × 2 = 42 keys, and every
    // ordered pair is checked, each key against itself included.
    std::vector<std::unique_ptr<res_spec_pointer>> keys;
    for (const resource_spec_interface* s : specs)
        for (const char* l : languages)
            for (const char* d : directories)
                keys.emplace_back(new res_spec_pointer(s, &memory, l, d));
    for (const auto& a : keys)
        for (const auto& b : keys)
            expect_full_comparison(*a, *b, [&] {
                // A key with a null specification equals only another key with a null
                // specification. Otherwise the specifications, the languages and the directories
                // must all match.
                return a->get_spec() == nullptr || b->get_spec() == nullptr
                           ? a->get_spec() == b->get_spec()
                           : (*a->get_spec() == *b->get_spec() && same(a->get_language(), b->get_language()) &&
                              same(a->get_id(), b->get_id()));
            });

    // nested and flat are both compositions of stemmer and sub. nested has a third child that is
    // itself a composition, while flat has two more simple children, so the structures differ.
    lexicon_spec simple_one{stemmer};
    lexicon_spec simple_two{stemmer_again};
    lexicon_spec simple_odd{odd};
    lexicon_spec pair(lexicon_spec::composition, stemmer, sub);
    lexicon_spec pair_again(lexicon_spec::composition, stemmer_again, sub);
    lexicon_spec union_pair(lexicon_spec::simple_union, stemmer, sub);
    lexicon_spec with_odd(lexicon_spec::composition, stemmer, odd);
    lexicon_spec nested(lexicon_spec::composition, stemmer, sub);
    nested.add(pair);
    lexicon_spec flat(lexicon_spec::composition, stemmer, sub);
    flat.add(stemmer);
    flat.add(sub);
    const lexicon_spec* lexicons[] = {&simple_one, &simple_two, &simple_odd, &pair,   &pair_again,
                                      &union_pair, &with_odd,   &nested,     &flat};
    std::vector<std::unique_ptr<lex_spec_pointer>> lex_keys;
    for (const lexicon_spec* s : lexicons)
        for (const char* l : languages)
            for (bool tagged : {false, true})
                for (unsigned long long configuration : {0ull, 7ull}) {
                    // Each combination yields a copying key with no directory and a borrowing key
                    // with "custom", so the two kinds of key are checked against each other.
                    lex_keys.emplace_back(new lex_spec_pointer(s, &memory, l, nullptr, tagged, configuration));
                    lex_keys.emplace_back(
                        new lex_spec_pointer(lex_spec_pointer::borrowed(), *s, l, "custom", tagged, configuration));
                }
    for (const auto& a : lex_keys)
        for (const auto& b : lex_keys)
            expect_full_comparison(*a, *b, [&] {
                // The full rule for lex keys adds the tagged flag and the deciding configuration
                // to the specification, language and directory.
                return *a->get_spec() == *b->get_spec() && same(a->get_language(), b->get_language()) &&
                       same(a->get_id(), b->get_id()) && a->tagged() == b->tagged() &&
                       a->deciding_configuration() == b->deciding_configuration();
            });
}

}  // namespace velnor_fingerprints
