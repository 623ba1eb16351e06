#ifndef ENTITIES_RESOURCES_CV_PLATFORM_H
#define ENTITIES_RESOURCES_CV_PLATFORM_H

// The analysis front for programs that link against the library: the kit's
// chain (word segmentation, tagging, retagging, stemming, grouping) over one
// buffer, handed back as plain records. A client picks the stages by flags
// and may register several named resource configurations per stage in a
// CvPlatformHandle.
//
//   CvPlatform front("/opt/res", "std");
//   CvSmartPtr<CvPlatformData> data;
//   CvPQCString encoding, language;
//   front.processBuffer(data, "auto", "auto", text, n, false, true, true, false, true, false,
//                       encoding, language, nullptr);
//   for (CvToken* t : data->tokenLists()[0]) ...
//
// Everything processBuffer produces belongs to the CvPlatformData and dies
// with it; several threads may fill one data object.

#include "entities/engine/types/cvpq_cstring.h"
#include "entities/engine/types/cvpq_string.h"
#include "kit/foundation/arena_hash.h"
#include "kit/foundation/lock.h"
#include "kit/foundation/suballocator.h"
#include "kit/platform/platform.h"
#include "kit/platform/resource_accessor.h"
#include "kit/platform/resource_configuration.h"

#include <atomic>
#include <cstring>
#include <memory>
#include <set>
#include <vector>

namespace velnor {
class document_analysis_interface;
class normalization_interface;
class segment_interface;
class sentence;
class tagging_interface;
class term;
class term_grouping_interface;
class term_segmentation_interface;
class word_stemming_interface;
class group;
class tag_assignment;
}  // namespace velnor

// The growable array of the front: full, it grows by its step (100),
// copying the elements.
template <class T>
class CvVector {
public:
    explicit CvVector(long step = 100) : m_capacity(0), m_count(0), m_step(step > 0 ? step : 100), m_data(nullptr) {}
    ~CvVector() { delete[] m_data; }
    CvVector(const CvVector&) = delete;
    CvVector& operator=(const CvVector&) = delete;

    void add(const T& x) {
        if (m_count == m_capacity)
            grow(m_step);
        m_data[m_count++] = x;
    }
    long count() const { return m_count; }
    long capacity() const { return m_capacity; }
    T& operator[](long i) { return m_data[i]; }
    const T& operator[](long i) const { return m_data[i]; }
    T* begin() { return m_data; }
    T* end() { return m_data + m_count; }
    const T* begin() const { return m_data; }
    const T* end() const { return m_data + m_count; }
    void clear() { m_count = 0; }

private:
    void grow(long by) {
        T* fresh = new T[m_capacity + by];
        for (long i = 0; i < m_count; ++i)
            fresh[i] = m_data[i];
        delete[] m_data;
        m_data = fresh;
        m_capacity += by;
    }

    long m_capacity;
    long m_count;
    long m_step;
    T* m_data;
};

// A reference-counted owner: the last copy deletes the object.
template <class T>
class CvSmartPtr {
public:
    CvSmartPtr() noexcept : m_object(nullptr), m_count(nullptr) {}
    explicit CvSmartPtr(T* object) : m_object(object), m_count(nullptr) {
        if (object) {
            try {
                m_count = new std::atomic<long>(1);
            } catch (...) {
                delete object;
                throw;
            }
        }
    }
    CvSmartPtr(const CvSmartPtr& o) noexcept : m_object(o.m_object), m_count(o.m_count) {
        if (m_count)
            m_count->fetch_add(1);
    }
    CvSmartPtr& operator=(const CvSmartPtr& o) noexcept {
        if (this != &o) {
            CvSmartPtr copy(o);
            swap(copy);
        }
        return *this;
    }
    ~CvSmartPtr() { release(); }

    T* get() const noexcept { return m_object; }
    T* operator->() const noexcept { return m_object; }
    T& operator*() const noexcept { return *m_object; }
    explicit operator bool() const noexcept { return m_object != nullptr; }
    long useCount() const noexcept { return m_count ? m_count->load() : 0; }

private:
    void swap(CvSmartPtr& o) noexcept {
        std::swap(m_object, o.m_object);
        std::swap(m_count, o.m_count);
    }
    void release() noexcept {
        if (m_count && m_count->fetch_sub(1) == 1) {
            delete m_object;
            delete m_count;
        }
        m_object = nullptr;
        m_count = nullptr;
    }

    T* m_object;
    std::atomic<long>* m_count;
};

// Pooled copies of byte strings: one copy per distinct content.
class CvCStringPool {
public:
    CvCStringPool();
    virtual ~CvCStringPool();
    CvCStringPool(const CvCStringPool&) = delete;
    CvCStringPool& operator=(const CvCStringPool&) = delete;

    // The pooled copy of s (null for null), added when s is new.
    const char* addString(const char* s);
    long count() const { return m_strings.count(); }

    // h = 5h + signed byte.
    static unsigned long hashString(const char* s);

private:
    struct hasher {
        unsigned long operator()(const char* s) const { return hashString(s); }
    };
    struct equal {
        bool operator()(const char* a, const char* b) const { return std::strcmp(a, b) == 0; }
    };

    CvVector<char*> m_strings;
    velnor::suballocator m_arena;
    velnor::lock m_mutex;
    velnor::hash_map<const char*, char*, hasher, equal> m_map;
};

// Pooled engine strings: one copy per distinct text.
class CvUnicodeStringPool {
public:
    CvUnicodeStringPool();
    ~CvUnicodeStringPool();
    CvUnicodeStringPool(const CvUnicodeStringPool&) = delete;
    CvUnicodeStringPool& operator=(const CvUnicodeStringPool&) = delete;

    // The pooled string equal to the text.
    const CvPQString* addTextObject(const CvPQString& text);
    const CvPQString* addTextObject(const velnor::text& text);
    long count();

    // h = 5h + code point.
    static unsigned long hashString(const CvPQString& s);

private:
    struct hasher {
        unsigned long operator()(const CvPQString* s) const { return hashString(*s); }
    };
    struct equal {
        bool operator()(const CvPQString* a, const CvPQString* b) const { return *a == *b; }
    };

    std::vector<std::unique_ptr<CvPQString>> m_strings;
    velnor::suballocator m_arena;
    velnor::lock m_mutex;
    velnor::hash_map<const CvPQString*, CvPQString*, hasher, equal> m_map;
};

// Owns every record registered with it; registering is thread-safe.
template <class T>
class CvMemoryPool {
public:
    CvMemoryPool() : m_mutex(true) {}
    ~CvMemoryPool() {
        for (T* p : m_objects)
            delete p;
    }
    CvMemoryPool(const CvMemoryPool&) = delete;
    CvMemoryPool& operator=(const CvMemoryPool&) = delete;

    // Takes ownership of p (deleted at once when it cannot be registered).
    T* add(T* p) {
        std::unique_ptr<T> owned(p);
        velnor::lock_acquisition guard(m_mutex);
        m_objects.push_back(p);
        return owned.release();
    }
    long count() {
        velnor::lock_acquisition guard(m_mutex);
        return static_cast<long>(m_objects.size());
    }

private:
    std::vector<T*> m_objects;
    velnor::lock m_mutex;
};

// One term: its texts are pooled strings (null where the stage did not run).
struct CvToken {
    const CvPQString* word = nullptr;
    const CvPQString* stem = nullptr;
    const CvPQString* tag = nullptr;
    const CvPQString* retag = nullptr;
    unsigned long startByte = 0;
    // The byte offset of the term's end character, minus 1.
    long endByte = 0;
    long paragraphNumber = 0;
    long sentenceNumber = 0;
    unsigned long startCharacter = 0;
    unsigned long endCharacter = 0;
    bool abbreviation = false;
};

// One term group of a sentence with its member terms.
struct CvGroup {
    const CvPQString* type = nullptr;
    // Left empty by processing.
    CvVector<CvGroup*> subGroups;
    CvVector<CvToken*> members;
    unsigned long startByte = 0;
    long endByte = 0;
    long paragraphNumber = 0;
    long sentenceNumber = 0;
    CvPQCString language;
};

typedef CvMemoryPool<CvGroup> CvGroupPool;
typedef CvMemoryPool<CvToken> CvTokenPool;

// What one or more processBuffer calls produced.
class CvPlatformData {
public:
    CvPlatformData();
    ~CvPlatformData();
    CvPlatformData(const CvPlatformData&) = delete;
    CvPlatformData& operator=(const CvPlatformData&) = delete;

    // The groups, ordered by gComperator after each call.
    std::vector<CvGroup*>& groups() { return m_groups; }
    // One token vector per analysis run (per segment and tokenizer).
    std::vector<std::vector<CvToken*>>& tokenLists() { return m_tokenLists; }
    // Not filled by processing.
    std::vector<std::vector<CvToken*>>& sentences() { return m_sentences; }
    CvGroupPool& groupPool() { return m_groupPool; }
    CvTokenPool& tokenPool() { return m_tokenPool; }
    CvUnicodeStringPool& stringPool() { return m_stringPool; }
    long groupTokenCount() const { return m_groupTokens.load(); }

    // Appends under the data's lock, so that threads may share the data.
    void addGroup(CvGroup* g);
    void addTokenList(std::vector<CvToken*>&& tokens);
    void countGroupToken() { m_groupTokens.fetch_add(1); }
    void sortGroups();

private:
    std::vector<CvGroup*> m_groups;
    std::vector<std::vector<CvToken*>> m_tokenLists;
    std::vector<std::vector<CvToken*>> m_sentences;
    CvGroupPool m_groupPool;
    CvTokenPool m_tokenPool;
    CvUnicodeStringPool m_stringPool;
    std::atomic<long> m_groupTokens;
    velnor::lock m_mutex;
};

class CvPlatform;

// A client's choice of resource configurations per stage, each named by
// its variant. Must not change while a processBuffer call uses it.
class CvPlatformHandle {
public:
    explicit CvPlatformHandle(CvPlatform& platform);
    virtual ~CvPlatformHandle();
    CvPlatformHandle(const CvPlatformHandle&) = delete;
    CvPlatformHandle& operator=(const CvPlatformHandle&) = delete;

    // Each adds a configuration for a new name and returns how many of its
    // kind there are afterwards.
    virtual short addTokenizer(const CvPQCString& name);
    virtual short addTagger(const CvPQCString& name);
    virtual short addRetagger(const CvPQCString& name);
    virtual short addStemmer(const CvPQCString& name);
    virtual short addGrouper(const CvPQCString& name);

    virtual void resetTokenizers();
    virtual void resetTaggers();
    virtual void resetRetaggers();
    virtual void resetStemmers();
    virtual void resetGroupers();

    // Told the segment's first language before its groups are made; the
    // built-in handle does nothing with it.
    virtual void language(const char* name);

    typedef CvVector<velnor::file_configuration*> ConfigurationVector;
    const ConfigurationVector& tokenizers() const { return m_tokenizers; }
    const ConfigurationVector& taggers() const { return m_taggers; }
    const ConfigurationVector& retaggers() const { return m_retaggers; }
    const ConfigurationVector& stemmers() const { return m_stemmers; }
    const ConfigurationVector& groupers() const { return m_groupers; }
    CvPlatform& platform() const { return *m_platform; }

    static void eraseFileConfigVector(ConfigurationVector& v);

private:
    static void reset(ConfigurationVector& v, std::set<CvPQCString>& names);
    short add(ConfigurationVector& v, std::set<CvPQCString>& names, const CvPQCString& name, const char* variant);

    ConfigurationVector m_tokenizers, m_taggers, m_retaggers, m_stemmers, m_groupers;
    std::set<CvPQCString> m_tokenizerNames, m_taggerNames, m_retaggerNames, m_stemmerNames, m_grouperNames;
    CvPlatform* m_platform;
};

class CvPlatform : public CvCStringPool {
public:
    CvPlatform(const char* resource_directory, const char* configuration_name);
    ~CvPlatform() override;

    // Analyses the buffer into `data` (made when null). Either name may be
    // "auto"; the two out strings get what was used. Kit failures pass
    // through; whatever the call made is freed first.
    void processBuffer(CvSmartPtr<CvPlatformData>& data, const char* language, const char* encoding,
                       const void* buffer, unsigned long length, bool html, bool tokens, bool tag, bool retag,
                       bool stem, bool group, CvPQCString& encoding_out, CvPQCString& language_out,
                       CvPlatformHandle* handle);

    velnor::memory_allocator_interface& allocator() { return m_allocator; }
    velnor::platform_interface& platform() const { return *m_platform; }
    const velnor::file_configuration& configuration() const { return *m_configuration; }
    const char* directory() const { return m_directory.c_str(); }

    // Orders groups: start first, then the longer, then by type name.
    static int gComperator(const void* a, const void* b);
    // A new array of count + by vectors holding the old ones' entries; the
    // old array is deleted.
    static CvVector<CvGroup*>* growArray(CvVector<CvGroup*>* array, long count, long by);

    struct Run;

private:
    void tokenize(Run& run);
    void tag(Run& run);
    void retag(Run& run);
    void stem(Run& run);
    void group(Run& run);
    void fillTokenVector(Run& run, const velnor::sentence& s, std::vector<CvToken*>& out);
    void fillGroupVector(Run& run, const velnor::sentence& s);
    void processGroup(Run& run, const velnor::sentence& s, const velnor::group& g);
    void addGroupToken(Run& run, const velnor::sentence& s, const velnor::term& member, CvGroup& g);
    // A token of the term with the texts of the records beside it.
    CvToken* makeToken(Run& run, const velnor::term& t, const velnor::tag_assignment* tag,
                       const velnor::tag_assignment* retag, const velnor::term* stem);

    velnor::new_delete_memory_allocator m_allocator;
    velnor::file_accessor m_accessor;
    velnor::platform_interface* m_platform;
    std::unique_ptr<velnor::file_configuration> m_configuration;
    CvPQCString m_directory;
};

#endif
