/* Bytes placed at the very end of readable memory: the page after them is
 * mapped without access, so a read one byte past the text stops the test
 * with SIGSEGV even in code that no sanitizer instruments. */
#ifndef VANDREL_TESTS_GUARDED_TEXT_H
#define VANDREL_TESTS_GUARDED_TEXT_H

#include <cstddef>
#include <string>

class GuardedText {
public:
    explicit GuardedText(const std::string &bytes);
    ~GuardedText();
    GuardedText(const GuardedText &) = delete;
    GuardedText &operator=(const GuardedText &) = delete;

    const char *data() const { return text_; }
    size_t size() const { return size_; }

private:
    void *mapping_;
    size_t mappingSize_;
    const char *text_;
    size_t size_;
};

#endif
