#pragma once
// The archive's error family. Each raisable class has one constructor that
// takes the value its message needs and keeps it in its one extra field;
// the messages are the system's own and stay byte for byte. EQK,
// EQKCouldNotOpenFile and EQKFH only group the others for hosts.
#include <cstdint>
#include <string>

#include "util/Exception.hpp"

namespace qarv {

class EQK : public Exception {
protected:
    using Exception::Exception;
};

class EQKCouldNotOpenFile : public EQK {
public:
    std::string FileName;

protected:
    EQKCouldNotOpenFile(std::string message, std::string fileName)
        : EQK(std::move(message)), FileName(std::move(fileName)) {}
};

class EQKCouldNotOpenCompressedFile : public EQKCouldNotOpenFile {
public:
    explicit EQKCouldNotOpenCompressedFile(const std::string& fileName)
        : EQKCouldNotOpenFile("Could not open the compressed file. The following value is the current value of the "
                              "CompressedFile property: " + fileName,
                              fileName) {}
};

class EQKCouldNotCreateFile : public EQK {
public:
    explicit EQKCouldNotCreateFile(const std::string& fileName)
        : EQK("Could not create the file " + fileName), FileName(fileName) {}
    std::string FileName;
};

class EQKCannotOpenCorrectPartition : public EQK {
public:
    explicit EQKCannotOpenCorrectPartition(std::int32_t diskNumber)
        : EQK("Could not open the correct disk file " + std::to_string(diskNumber)), DiskNumber(diskNumber) {}
    std::int32_t DiskNumber;
};

class EQKStop : public EQK {
public:
    EQKStop() : EQK("Operation aborted by user") {}
};

class EQKInvalidFileIndex : public EQK {
public:
    explicit EQKInvalidFileIndex(std::int32_t fileIndex)
        : EQK("Tried to access the " + std::to_string(fileIndex) + "th file. This file is not defined"),
          FileIndex(fileIndex) {}
    std::int32_t FileIndex;
};

class EQKWrongDecompressedSize : public EQK {
public:
    // Two blanks before "The file is" belong to the message.
    explicit EQKWrongDecompressedSize(const std::string& fileName)
        : EQK("The decompressed file's size does not match with the actual size the file.  The file is " + fileName),
          FileName(fileName) {}
    std::string FileName;
};

class EQKFH : public EQK {
protected:
    using EQK::EQK;
};

class EQKFHInvalidNewFileHeader : public EQKFH {
public:
    EQKFHInvalidNewFileHeader() : EQKFH("Tried to add an invalid file header") {}
};

class EQKFHFileNotInArchive : public EQKFH {
public:
    explicit EQKFHFileNotInArchive(const std::string& fileName)
        : EQKFH("The following file was not found in the archive: " + fileName), FileName(fileName) {}
    std::string FileName;
};

class EQKFHCannotReadHeaders : public EQKFH {
public:
    EQKFHCannotReadHeaders() : EQKFH("Could not read the file headers for the compressed file") {}
};

class EQKFHCannotReadHeaderCount : public EQKFH {
public:
    EQKFHCannotReadHeaderCount() : EQKFH("Could not read the file header count for the compressed file") {}
};

}  // namespace qarv
