#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "dialog/packager_dlg.h"
#include "dialog/texts.h"
#include "models/device_model.h"
#include "file.h"
#include "write_fully.h"

namespace {

// Big enough that system calls cost little, fixed so memory does not grow with the media.
constexpr std::size_t kCopyBlock = 1 << 20;

bool CopyThroughBuffer(int in, int out) {
    auto buffer = std::make_unique<char[]>(kCopyBlock);
    for (;;) {
        ssize_t n = ::read(in, buffer.get(), kCopyBlock);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) return true;
        if (!WriteFully(out, buffer.get(), static_cast<std::size_t>(n))) return false;
    }
}

// Copies in the kernel where the file systems allow it, else through the buffer.
bool CopyContent(int in, int out) {
    for (bool first = true;; first = false) {
        ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, kCopyBlock * 64, 0);
        if (n > 0) continue;
        // A first 0 may be a file whose size the system does not know (procfs and
        // the like): reading settles it. The offsets have moved with what was copied.
        if (n == 0) return !first || CopyThroughBuffer(in, out);
        if (errno == EINTR) continue;
        if (errno == EXDEV || errno == ENOSYS || errno == EOPNOTSUPP || errno == EINVAL)
            return CopyThroughBuffer(in, out);
        return false;
    }
}

}  // namespace

void CPackagerDlg::ProtectRowSources() {
    std::vector<std::string> sources;
    for (const CMediaList* list : {&m_listVideo, &m_listPicture})
        for (int i = 0, n = list->GetItemCount(); i < n; ++i) sources.push_back(list->GetItemText(i, 1));
    m_jobFiles.ProtectSources(sources);
}

int CPackagerDlg::CopyMediaFile(std::string source, std::string destination) {
    // Only regular files: a FIFO or a device would block or never end.
    CFile in;
    if (int fd = ::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK); fd >= 0) in.Attach(fd, source);
    struct stat st {};
    if (!in.IsOpen() || ::fstat(in.Handle(), &st) != 0 || !S_ISREG(st.st_mode)) {
        m_window.ShowMessage(FormatText(kOpenFailFormat, source));
        return 0;
    }
    // Refuses the source itself (any spelling), another row's source and a copy this
    // job has already made under the same name.
    const int fd = m_jobFiles.OpenForWriting(destination, false);
    if (fd < 0) {
        m_window.ShowMessage(FormatText(kOpenFailFormat, destination));
        return 0;
    }
    CFile out;
    out.Attach(fd, destination);
    // A copy that stops half-way fails; the clean-up removes what was written.
    if (!CopyContent(in.Handle(), out.Handle())) return 0;
    try {
        out.Close();
    } catch (const CFileException&) {
        return 0;
    }
    return 1;
}

int CPackagerDlg::StageMedia() {
    const int videos = m_listVideo.GetItemCount();
    const int pictures = m_listPicture.GetItemCount();
    const int total = videos + pictures;
    if (total < 1) {
        m_window.ShowMessage(kNoMediaMessage);
        return 0;
    }
    if (m_szWorkDir.empty()) {
        m_window.ShowMessage(kNoWorkDirMessage);
        return 0;
    }
    m_jobFiles.Clear();
    m_digests.Clear();
    ProtectRowSources();
    // Later steps may name their files relative to the working folder.
    [[maybe_unused]] int changed = ::chdir(m_szWorkDir.c_str());
    SetProgress(1);

    int staged = 0;
    int shown = 1;
    for (const CMediaList* list : {&m_listVideo, &m_listPicture}) {
        const int count = list == &m_listVideo ? videos : pictures;
        for (int i = 0; i < count; ++i) {
            std::string source = list->GetItemText(i, 1);
            std::string destination = m_szWorkDir + list->GetItemText(i, 0);
            // A source that already is its staged copy stays where it is.
            int outcome = source == destination ? 1 : CopyMediaFile(source, destination);
            if (outcome != 1) {
                m_window.ShowMessage(FormatText(kCopyFailFormat, source));
                return 0;
            }
            // Rises with the rows: 1 before the first, 20 after the last.
            int pos = 1 + (++staged * 19) / total;
            if (pos != shown) SetProgress(shown = pos);
        }
    }
    return 1;
}

int CPackagerDlg::RemoveGeneratedFiles() {
    if (m_szWorkDir.empty()) return 1;
    const int videos = m_listVideo.GetItemCount();
    const int pictures = m_listPicture.GetItemCount();
    ProtectRowSources();

    int result = 1;
    auto remove = [&](const std::string& path) {
        // A media source is never deleted, whatever its spelling.
        if (!m_jobFiles.IsProtected(path)) result = m_jobFiles.Remove(path);
    };
    for (const CMediaList* list : {&m_listVideo, &m_listPicture}) {
        const int count = list == &m_listVideo ? videos : pictures;
        for (int i = 0; i < count; ++i) {
            std::string staged = m_szWorkDir + list->GetItemText(i, 0);
            if (list->GetItemText(i, 1) != staged) remove(staged);
        }
    }
    if (videos > 0) remove(m_szWorkDir + "Policy2.xml");
    if (pictures > 0) remove(m_szWorkDir + "Policy1.xml");
    if (videos > 0) remove(m_szWorkDir + "media_policy.config");
    if (pictures > 0) remove(m_szWorkDir + "picture_policy.config");
    if (videos > 0 || pictures > 0) {
        for (const DeviceModel& model : kDeviceModels) {
            m_jobFiles.Remove(m_szWorkDir + PackageNameFor(model.name));
            m_jobFiles.Remove(m_szWorkDir + DescriptorNameFor(model.name));
        }
    }
    return result;
}
