#pragma once
// A whole file mapped read-only into memory: readers take its bytes where they lie, without reading
// them into a buffer of their own. The file must not be truncated while it is mapped.
#include <cstddef>
#include <memory>
#include <string>

namespace engine {

class MappedFile {
public:
    // The mapped file, or nullptr when it cannot be opened or mapped (or is empty).
    static std::shared_ptr<const MappedFile> Open(const std::string& path);
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    const unsigned char* Data() const { return static_cast<const unsigned char*>(_data); }
    size_t Size() const { return _size; }

private:
    MappedFile(void* data, size_t size) : _data(data), _size(size) {}
    void* _data;
    size_t _size;
};

}  // namespace engine
