#pragma once

#include "text/ui_text.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "dialog/media_list.h"
#include "dialog/window_layer.h"
#include "job/job_types.h"

class CPackJob;

// The main window's logic without a window toolkit: the two media lists, the
// working folder, the busy flag and progress, the list handlers and the build job's
// named steps. A front end shows it through an IWindowLayer.
class CPackagerDlg {
public:
    // The working folder starts as the current directory plus '/'.
    explicit CPackagerDlg(IWindowLayer& window);
    // Waits for a running job: the worker never outlives the object.
    ~CPackagerDlg();

    CPackagerDlg(const CPackagerDlg&) = delete;
    CPackagerDlg& operator=(const CPackagerDlg&) = delete;

    // Makes dir plus '/' the working folder. Refuses (message, false) a folder that
    // does not fit the 512-byte limit.
    bool SetWorkDir(const std::string& dir);
    const std::string& WorkDir() const { return m_szWorkDir; }
    IWindowLayer& Window() const { return m_window; }
    CMediaList& VideoList() { return m_listVideo; }
    CMediaList& PictureList() { return m_listPicture; }
    const CMediaList& VideoList() const { return m_listVideo; }
    const CMediaList& PictureList() const { return m_listPicture; }

    void SetProgress(int pos);
    int GetProgress() const { return m_nProgress.load(); }
    void SetBusy(int value) { m_nBusy.store(value); }
    bool IsBusy() const { return m_nBusy.load() != 0; }

    // List handlers, on the window thread.
    void OnAddVideo();
    void OnDeleteVideo();
    void OnDeleteAllVideos();
    void OnAddPicture();
    void OnDeletePicture();
    void OnDeleteAllPictures();
    // The add handlers' work after the file dialog, without its type check: for files
    // whose list the caller has settled (drops it has checked, --video, --picture).
    void AddVideoFiles(const std::vector<std::string>& paths);
    void AddPictureFiles(const std::vector<std::string>& paths);

    // Pack button, on the window thread: raises the busy flag and starts the worker
    // on a snapshot of the lists.
    void OnPack();
    // Asks the running job to stop (any thread); it ends as cancelled.
    void CancelJob();
    // The worker's procedure. -1 without a dialog, 0 otherwise.
    static std::int32_t PackThreadProc(CPackagerDlg* dlg);
    // Blocks until the current job (if any) has ended.
    void WaitForJob();
    // Whether the last finished job produced the bundle, and how it ended.
    bool JobSucceeded() const { return m_jobSucceeded.load(); }
    JobResult LastResult() const;

    // Whether jobs check their bundle before it takes the old one's place.
    void SetVerifyBundle(bool verify) { m_verifyBundle = verify; }

    // What a job started now would work on.
    JobSnapshot TakeSnapshot() const;

    // The build job's steps, on the worker thread, each an entry into the current job
    // (one is made from a snapshot when none is under way). 1 success, 0 failure unless noted.
    int StageMedia();
    int RemoveGeneratedFiles();
    // 1 written, 0 its list is empty (nothing written), -1 the document could not be written.
    int WritePolicyDocument(int kind);
    int BuildModelPackage(const char* model);
    int WritePackageDescriptor(const char* model);
    // The current job's private folder ("" when there is none).
    std::string JobFolder() const;

    static constexpr const char* kVideoFilter =
        RC_TRANSLATE_NOOP("Reelcrate", "所有视频(*.wmv *.mp4 *.avi *.mkv *.flv)|*.wmv;*.mp4;*.avi;*.mkv;*.flv;||");
    static constexpr const char* kPictureFilter =
        RC_TRANSLATE_NOOP("Reelcrate", "所有图片(*.jpg *.ico *.bmp *.png *.gif *.tif)|*.jpg;*.ico;*.bmp;*.png;*.gif;*.tif||");
    static constexpr const char* kBusyMessage = RC_TRANSLATE_NOOP("Reelcrate", "正在生成媒体包，请等待......");
    static constexpr std::size_t kMaxPath = 512;  // texts hold at most 511 bytes

private:
    CPackJob& CurrentJob();
    void ReportProgress(const JobProgress& progress);

    CMediaList m_listVideo;
    CMediaList m_listPicture;
    std::string m_szWorkDir;
    std::atomic<int> m_nBusy{0};
    IWindowLayer& m_window;
    std::atomic<int> m_nProgress{0};
    std::atomic<bool> m_jobSucceeded{false};
    bool m_verifyBundle = false;
    mutable std::mutex m_jobMutex;  // guards m_job's replacement against CancelJob
    std::unique_ptr<CPackJob> m_job;
    std::thread m_worker;
};
