#pragma once
// The archive's error family. Each raisable class has one constructor that
// takes the value its message needs and keeps it in its one extra field;
// the messages are the system's own and stay byte for byte. Failures the OS
// reports also carry its words in Reason (see Exception). EQK,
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
    explicit EQKCouldNotCreateFile(const std::string& fileName, std::string reason = {})
        : EQK("Could not create the file " + fileName, std::move(reason)), FileName(fileName) {}
    std::string FileName;
};

// Writing a member failed (a full disk, an I/O error, a failed close); the
// name is the member's target.
class EQKCouldNotWriteFile : public EQK {
public:
    EQKCouldNotWriteFile(const std::string& fileName, std::string reason)
        : EQK("Could not write the file " + fileName, std::move(reason)), FileName(fileName) {}
    std::string FileName;
};

// Reading a volume failed; a failure is never taken for the volume's end.
class EQKCouldNotReadDiskFile : public EQK {
public:
    EQKCouldNotReadDiskFile(const std::string& fileName, std::string reason)
        : EQK("Could not read the disk file " + fileName, std::move(reason)), FileName(fileName) {}
    std::string FileName;
};

// A member's last volume ends before the member's last data byte.
class EQKDiskFileTooShort : public EQK {
public:
    EQKDiskFileTooShort(const std::string& diskFileName, const std::string& fileName)
        : EQK("The disk file " + diskFileName + " ends before the data of the file " + fileName),
          DiskFileName(diskFileName), FileName(fileName) {}
    std::string DiskFileName;
    std::string FileName;
};

// A date rule could not open the file already at the target to read its date.
class EQKCouldNotReadFileDate : public EQK {
public:
    EQKCouldNotReadFileDate(const std::string& fileName, std::string reason)
        : EQK("Could not read the date of the file " + fileName, std::move(reason)), FileName(fileName) {}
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

// A tagged member decoded to bytes whose CRC-32 differs from the tag: the
// medium is damaged although the size came out right.
class EQKIntegrityCheckFailed : public EQK {
public:
    explicit EQKIntegrityCheckFailed(const std::string& fileName)
        : EQK("The decompressed file does not match the checksum stored in the archive. The file is " + fileName),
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
