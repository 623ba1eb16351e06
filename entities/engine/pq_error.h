#ifndef ENTITIES_ENGINE_PQ_ERROR_H
#define ENTITIES_ENGINE_PQ_ERROR_H

// The one exception type of the entity engine and its name catalogs.
// Throwers pass small negative codes; the code is kept as an unsigned byte,
// so errnum() reads 256 plus the code (-8 gives 248).

#include <exception>

class PQ_Error : public std::exception {
public:
    explicit PQ_Error(unsigned char code);
    // A null message takes the default text.
    PQ_Error(const char* message, unsigned char code);
    PQ_Error(const PQ_Error& other);
    PQ_Error& operator=(const PQ_Error& other);
    ~PQ_Error() override;

    const char* what() const noexcept override;
    virtual int errnum() const noexcept;

    static const char* const default_message;

private:
    char* m_message;
    unsigned char m_code;
};

#endif
