/*
 * Packs files and folders into a zip archive through minizip, reporting each failure to the
 * message sink and carrying on, so a pack returns 0 when any item failed. Each list item becomes a
 * ZipItem; AddPath sends regular files to AddFile and everything else to AddFolder, which recurses
 * in sorted name order while m_walkStack stops loops. While PackWithManifest holds m_pManifest,
 * AddFile appends a record with the file's MD5 for each file it adds; the list's last item is then
 * saved as the manifest and added last.
 */
#include "zip_writer.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <new>
#include <sys/stat.h>
#include <tinyxml.h>
#include <unistd.h>

#include "archive/entry_writer.h"
#include "archive/manifest_record.h"
#include "archive/source_scan.h"
#include "archive/xml_save.h"
#include "archive/zip_messages.h"
#include "dialog/window_layer.h"
#include "file.h"
#include "md5.h"
#include "zip_crypto.h"

namespace {

// AddFile makes no manifest record for a path containing this text, so a manifest saved under that
// name is not listed.
constexpr const char* kManifestMarker = "Package.xml";

// Closes an archive that a pack operation left on an exception.
struct ArchiveCloser {
    // Only for early exits: both pack functions release the handle before their own CloseArchive,
    // so the archive is closed once.
    void operator()(void* zf) const { zipClose(zf, nullptr); }
};
using ArchiveHandle = std::unique_ptr<void, ArchiveCloser>;

struct DirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};

}  // namespace

// Keeps the three vectors the same length; MakeItem still checks the optional ones' sizes.
void ZipFileList::Add(std::string path, std::optional<std::string> dest,
                      std::optional<std::string> ver) {
    ppszPath.push_back(std::move(path));
    ppszDest.push_back(std::move(dest));
    ppszVer.push_back(std::move(ver));
}

// The clock defaults to the current time; SetClock replaces it for the Date of manifest records.
CZipWriter::CZipWriter(int nOpenMode, int nLevel, int nReserved, const char* pszZipName,
                       const char* pszPassword, IMessageSink& sink)
    : m_nOpenMode(nOpenMode),
      m_nLevel(nLevel),
      m_nReserved(nReserved),
      m_pszPassword(pszPassword),
      m_pszZipName(pszZipName),
      m_sink(sink),
      m_clock([] { return std::time(nullptr); }) {}

CZipWriter::~CZipWriter() = default;

void CZipWriter::SetClock(std::function<std::time_t()> clock) { m_clock = std::move(clock); }

void CZipWriter::Show(const std::string& text) { m_sink.ShowMessage(text); }

// On a failed stat pDosDate is left unchanged and 0 is returned; AddFile zero-initialises it, so
// the date then stays zero.
int CZipWriter::GetFileDosTime(const char* pszPath, tm_zip* /*pTmz*/, uLong* pDosDate) {
    struct stat st {};
    if (::stat(pszPath, &st) != 0) return 0;
    *pDosDate = DosDateTime(st.st_mtime);
    return 1;
}

// Openable for reading counts as existing, so in mode 2 an unreadable archive is created anew
// rather than added to.
int CZipWriter::FileExists(const char* pszPath) {
    CFile file;
    return file.Open(pszPath, CFile::modeRead) ? 1 : 0;
}

// The CRC is zeroed first; -1 comes back when the file cannot be opened or a read fails, only the
// latter printing to standard output.
int CZipWriter::GetFileCrc(const char* pszPath, unsigned char* pBuffer, std::size_t nSize,
                           uLong* pCrc) {
    *pCrc = 0;
    CFile file;
    if (!file.Open(pszPath, CFile::modeRead)) return -1;
    try {
        ScanSource(file, pBuffer, nSize, nullptr, pCrc);
    } catch (const CFileException&) {
        std::fputs(zipmsg::Format(zipmsg::kReadCrc, pszPath).c_str(), stdout);
        return -1;
    }
    return 0;
}

int CZipWriter::IsLargeFile(const char* pszPath) {
    struct stat st {};
    if (::stat(pszPath, &st) != 0) return 0;
    // 2 GiB and up (1 << 31 bytes) counts as large; a file that cannot be examined does not.
    return st.st_size >= (static_cast<off_t>(1) << 31) ? 1 : 0;
}

zipFile CZipWriter::OpenArchive(std::string& zipName) {
    zipName = m_pszZipName;
    // ".zip" is added only when the name has no dot anywhere: "out" becomes "out.zip", but
    // "dir.v1/out" stays as it is.
    if (zipName.find('.') == std::string::npos) zipName += ".zip";
    if (zipName.size() > kMaxZipName) {
        Show(zipmsg::Format(zipmsg::kNameTooLong, zipName));
        return nullptr;
    }
    // Mode 2 adds to an archive that exists and creates one that does not.
    int append = APPEND_STATUS_CREATE;
    if (m_nOpenMode == 2 && FileExists(zipName.c_str())) append = APPEND_STATUS_ADDINZIP;
    zipFile zf = zipOpen64(zipName.c_str(), append);
    if (!zf) Show(zipmsg::Format(zipmsg::kOpenArchive, zipName));
    return zf;
}

int CZipWriter::CloseArchive(zipFile zf, const std::string& zipName) {
    int err = zipClose(zf, nullptr);
    if (err != ZIP_OK) Show(zipmsg::Format(zipmsg::kCloseArchive, zipName));
    return err;
}

// Every over-long field is reported, not just the first; the item comes back even when fits is
// false, and the caller then skips it.
ZipItem CZipWriter::MakeItem(const ZipFileList& list, int index, bool& fits) {
    auto i = static_cast<std::size_t>(index);
    ZipItem item;
    item.szPath = list.ppszPath[i];
    if (i < list.ppszDest.size() && list.ppszDest[i]) item.szDest = *list.ppszDest[i];
    if (i < list.ppszVer.size() && list.ppszVer[i]) item.szVer = *list.ppszVer[i];
    fits = true;
    for (const std::string* text : {&item.szPath, &item.szDest, &item.szVer}) {
        if (text->size() > kMaxItemText) {
            Show(zipmsg::Format(zipmsg::kNameTooLong, *text));
            fits = false;
        }
    }
    return item;
}

int CZipWriter::PackWithManifest(const ZipFileList* pList) {
    // At least one item is needed, since the last one names the manifest; with a single item only
    // the manifest goes in.
    if (!m_pszZipName || !pList || pList->nCount() < 1) return 0;
    std::string zipName;
    ArchiveHandle zf(OpenArchive(zipName));
    if (!zf) return 0;

    // Created before the files are added, so each AddFile call below appends its record.
    m_pManifest = NewManifest();
    const int last = pList->nCount() - 1;
    bool whole = true;
    for (int i = 0; i < last; ++i) {
        bool fits;
        ZipItem item = MakeItem(*pList, i, fits);
        // whole comes last so a failed item does not stop later ones; an unfit item is never
        // added.
        whole = fits && AddPath(std::move(item), zf.get()) == 1 && whole;
    }

    bool fits;
    ZipItem manifest = MakeItem(*pList, last, fits);
    // The manifest is saved only when its name fits; an over-long name was already reported by
    // MakeItem.
    bool saved = fits && SaveXmlDocument(*m_pManifest, manifest.szPath);
    if (fits && !saved) Show(zipmsg::Format(zipmsg::kSaveManifest, manifest.szPath));
    // Reset before the manifest itself is added, so AddFile makes no record for it.
    m_pManifest.reset();  // no record after the manifest is written
    whole = saved && AddPath(std::move(manifest), zf.get()) == 1 && whole;

    // release hands the archive to CloseArchive so ArchiveHandle does not close it a second time;
    // a failed close also makes the result 0.
    whole = CloseArchive(zf.release(), zipName) == ZIP_OK && whole;
    return whole ? 1 : 0;
}

int CZipWriter::PackFiles(const ZipFileList* pList) {
    // An empty list is allowed: the archive is opened and closed with no entries, and 1 comes back
    // when the close succeeds.
    if (!m_pszZipName || !pList) return 0;
    std::string zipName;
    ArchiveHandle zf(OpenArchive(zipName));
    if (!zf) return 0;

    // No manifest is saved here, so no records (and no digests) are made.
    m_pManifest.reset();
    bool whole = true;
    for (int i = 0; i < pList->nCount(); ++i) {
        bool fits;
        ZipItem item = MakeItem(*pList, i, fits);
        whole = fits && AddPath(std::move(item), zf.get()) == 1 && whole;
    }
    whole = CloseArchive(zf.release(), zipName) == ZIP_OK && whole;
    return whole ? 1 : 0;
}

bool CZipWriter::AllocateBuffers() {
    // nothrow: a failed allocation leaves the pointer null and is retried on the next item;
    // buffers that succeeded are kept.
    if (!m_inBuffer) m_inBuffer.reset(new (std::nothrow) unsigned char[kCopyBufferSize]);
    if (!m_outBuffer) m_outBuffer.reset(new (std::nothrow) unsigned char[kCopyBufferSize]);
    return m_inBuffer && m_outBuffer;
}

int CZipWriter::AddPath(ZipItem item, zipFile zf) {
    if (!AllocateBuffers()) {
        Show(zipmsg::kAllocate);
        // Any value other than 1 counts as a failure to the callers.
        return ZIP_INTERNALERROR;
    }
    // A path that cannot be examined is walked as a folder, which then reports it.
    struct stat st {};
    if (::stat(item.szPath.c_str(), &st) == 0 && !S_ISDIR(st.st_mode))
        return AddFile(item.szPath, item, zf);
    return AddFolder(item, zf);
}

int CZipWriter::AddFolder(const ZipItem& item, zipFile zf) {
    // Used only for the length check and in messages; it adds four bytes to the folder path.
    const std::string pattern = item.szPath + "/*.*";
    if (pattern.size() > kMaxWalkPath) {
        Show(zipmsg::Format(zipmsg::kNameTooLong, item.szPath));
        return 0;
    }
    std::unique_ptr<DIR, DirCloser> dir(::opendir(item.szPath.c_str()));
    if (!dir) {
        Show(zipmsg::Format(zipmsg::kFindFile, pattern, errno));
        return 0;
    }
    struct stat self {};
    if (::fstat(::dirfd(dir.get()), &self) != 0) {
        Show(zipmsg::Format(zipmsg::kFindFile, pattern, errno));
        return 0;
    }
    // Device and inode identify the folder whatever path reached it.
    const std::pair<std::uint64_t, std::uint64_t> id{self.st_dev, self.st_ino};
    // A link back to a folder already being walked would never end.
    if (std::find(m_walkStack.begin(), m_walkStack.end(), id) != m_walkStack.end()) return 1;

    std::vector<std::string> names;
    for (;;) {
        // Reset so that the end of the listing (null with errno 0) can be told from a read error.
        errno = 0;
        const dirent* entry = ::readdir(dir.get());
        if (!entry) break;
        std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(std::move(name));
    }
    if (errno != 0) {
        Show(zipmsg::Format(zipmsg::kFindFile, pattern, errno));
        return 0;
    }
    // Closed before recursing, so open directory handles do not pile up with depth.
    dir.reset();
    std::sort(names.begin(), names.end());  // byte order: reproducible archives

    // Pushed only after every early return above, and popped once the children are done, so the
    // stack always matches the recursion.
    m_walkStack.push_back(id);
    bool whole = true;
    for (const std::string& name : names) {
        std::string path = item.szPath + "/" + name;
        if (path.size() > kMaxWalkPath) {
            Show(zipmsg::Format(zipmsg::kNameTooLong, path));
            whole = false;
            continue;
        }
        struct stat st {};
        // A child that cannot be examined goes to AddFile, which reports it as unopenable.
        if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            // A subfolder keeps the version and extends the destination: destination "pkg" and
            // name "lib" give "pkg/lib".
            ZipItem sub{path, item.szDest + "/" + name, item.szVer};
            if (sub.szDest.size() > kMaxItemText) {
                Show(zipmsg::Format(zipmsg::kNameTooLong, sub.szDest));
                whole = false;
                continue;
            }
            whole = AddPath(std::move(sub), zf) == 1 && whole;
        } else {
            // Files take the folder's own destination and version.
            whole = AddFile(path, item, zf) == 1 && whole;
        }
    }
    m_walkStack.pop_back();
    return whole ? 1 : 0;
}

// Bounds the bytes an entry can take in the archive. Example at level 6: a size of 0xFFF00000 adds
// 0xFFF00 + 0x3FFC0 + 0x7F + 13, which passes 0xFFFFFFFF although the file itself is below 4 GiB.
std::uint64_t CZipWriter::MaxStoredSize(std::uint64_t size) const {
    std::uint64_t bound = size;
    // zlib's worst case for incompressible input (stored blocks).
    if (m_nLevel != 0) bound += (size >> 12) + (size >> 14) + (size >> 25) + 13;
    if (m_pszPassword) bound += CZipCrypto::kHeaderSize;
    return bound;
}

int CZipWriter::AddFile(const std::string& path, const ZipItem& item, zipFile zf) {
    unsigned char* in = m_inBuffer.get();
    zip_fileinfo info{};
    // info is zero-initialised, so a failed stat leaves dosDate at zero.
    GetFileDosTime(path.c_str(), &info.tmz_date, &info.dosDate);

    // The source is opened before anything else: an unreadable file gets no record
    // and no entry. Only regular files: a pipe or device would block or never end.
    struct stat st {};
    CFile source;
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
        !source.Open(path, CFile::modeRead)) {
        Show(zipmsg::Format(zipmsg::kOpenSource, path));
        return 0;
    }

    uLong crc = 0;
    if (m_pManifest && path.find(kManifestMarker) == std::string::npos) {
        // One pass gives the digest and, for the encryption header, the CRC.
        ManifestRecord record{path, item.szDest, {}, item.szVer, {}, {}};
        CMD5 md5;
        try {
            // The CRC is taken only with a password; it is needed just for the encryption header.
            ScanSource(source, in, kCopyBufferSize, &md5, m_pszPassword ? &crc : nullptr);
        } catch (const CFileException&) {
            Show(zipmsg::Format(zipmsg::kOpenSource, path));
            return 0;
        }
        // The scan read to the end; Copy reads from the current offset, so the source is rewound
        // first.
        if (::lseek(source.Handle(), 0, SEEK_SET) != 0) {
            Show(zipmsg::Format(zipmsg::kOpenSource, path));
            return 0;
        }
        record.md5 = md5.Final();
        // Date and Size only for a file we could also write to.
        CFile exclusive;
        // Opening for writing only tests access; Size and Date stay as constructed when it fails,
        // and Size is cleared again if the length cannot be read.
        if (exclusive.Open(path, CFile::modeReadWrite)) {
            try {
                record.size = exclusive.GetLength();
                // The record's date is when it was made, from m_clock, not the file's modification
                // time.
                record.date = m_clock();
            } catch (const CFileException&) {
                record.size.reset();
            }
        }
        AppendRecord(*m_pManifest, record);
    } else if (m_pszPassword) {
        // With a password but no record to make, a separate pass gets the CRC.
        if (GetFileCrc(path.c_str(), in, kCopyBufferSize, &crc) != 0) {
            Show(zipmsg::Format(zipmsg::kOpenSource, path));
            return 0;
        }
    }

    // Asked for 64-bit fields, minizip 1.1 puts a zip64 block with zero sizes into the
    // local header and keeps 32-bit sizes there and in the central header when they
    // stay below 4 GiB, so the two headers disagree. Ask only when a size can reach 4 GiB.
    const bool zip64 = IsLargeFile(path.c_str()) != 0 &&
                       MaxStoredSize(static_cast<std::uint64_t>(st.st_size)) >= 0xffffffffu;
    // Both shared buffers are reused; the input buffer's contents from the scan above are no
    // longer needed.
    CEntryWriter entry(zf, m_nLevel, m_pszPassword, in, m_outBuffer.get(), kCopyBufferSize);
    // Without a password crc is still 0 here; it is passed down for the encryption header's check
    // byte.
    if (entry.Open(path.c_str(), info, static_cast<std::uint32_t>(crc), zip64) != ZIP_OK) {
        Show(zipmsg::Format(zipmsg::kOpenEntry, path));
        return 0;
    }
    switch (entry.Copy(source)) {
        case CEntryWriter::CopyResult::ReadError:
            Show(zipmsg::Format(zipmsg::kReadSource, path));
            return 0;
        case CEntryWriter::CopyResult::WriteError:
            Show(zipmsg::Format(zipmsg::kWriteBlock, path));
            return 0;
        case CEntryWriter::CopyResult::Ok:
            break;
    }
    // A file that changed after its CRC pass would carry a wrong check byte.
    if (m_pszPassword && entry.Crc() != crc) {
        Show(zipmsg::Format(zipmsg::kReadSource, path));
        return 0;
    }
    // Reached only after the copy and the CRC check succeed.
    if (entry.Close() != ZIP_OK) {
        Show(zipmsg::Format(zipmsg::kCloseEntry, path));
        return 0;
    }
    return 1;
}
