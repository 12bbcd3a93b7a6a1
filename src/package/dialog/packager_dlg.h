#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "dialog/media_list.h"
#include "dialog/window_layer.h"
#include "policy/digest_memo.h"
#include "staging/job_files.h"

// The main window's logic without a window toolkit: the two media lists, the
// working folder, the busy flag and progress, the list handlers and every build
// step. A front end shows it through an IWindowLayer.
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
    IWindowLayer& Window() const { return m_window; }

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
    // The add handlers' work after the file dialog: for dropped files and the command line.
    void AddVideoFiles(const std::vector<std::string>& paths);
    void AddPictureFiles(const std::vector<std::string>& paths);

    // Pack button, on the window thread: raises the busy flag and starts the worker.
    void OnPack();
    // The worker's procedure. -1 without a dialog, 0 otherwise.
    static std::int32_t PackThreadProc(CPackagerDlg* dlg);
    // Blocks until the current job (if any) has ended.
    void WaitForJob();
    // Whether the last finished job produced the bundle.
    bool JobSucceeded() const { return m_jobSucceeded.load(); }

    // Build steps, on the worker thread. 1 success, 0 failure unless noted.
    int StageMedia();
    int CopyMediaFile(std::string source, std::string destination);
    int RemoveGeneratedFiles();
    // 1 written, 0 its list is empty (nothing written), -1 the document could not be
    // written or a digest failed.
    int WritePolicyDocument(int kind);
    int BuildModelPackage(const char* model);
    int WritePackageDescriptor(const char* model);

    static constexpr const char* kVideoFilter =
        "所有视频(*.wmv *.mp4 *.avi *.mkv *.flv)|*.wmv;*.mp4;*.avi;*.mkv;*.flv;||";
    static constexpr const char* kPictureFilter =
        "所有图片(*.jpg *.ico *.bmp *.png *.gif *.tif)|*.jpg;*.ico;*.bmp;*.png;*.gif;*.tif||";
    static constexpr const char* kBusyMessage = "正在生成媒体包，请等待......";
    static constexpr std::size_t kMaxPath = 512;  // texts hold at most 511 bytes

    CMediaList m_listVideo;
    CMediaList m_listPicture;
    std::string m_szWorkDir;
    std::atomic<int> m_nBusy{0};
    // Files of the running job: what it wrote and which files are the rows' sources.
    // Every step that writes or deletes a file of the working folder checks it here.
    CJobFiles m_jobFiles;

private:
    // Refreshes the protected sources from the rows of both lists.
    void ProtectRowSources();

    IWindowLayer& m_window;
    CDigestMemo m_digests;  // source digests of the running job
    std::atomic<int> m_nProgress{0};
    std::atomic<bool> m_jobSucceeded{false};
    std::thread m_worker;
};
