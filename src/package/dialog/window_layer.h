#pragma once

#include <string>
#include <vector>

#include "job/job_types.h"

// Where operator messages go: a message box, standard error, a test recorder.
class IMessageSink {
public:
    virtual ~IMessageSink() = default;
    // Shows the text and returns once the operator has dismissed it.
    // Callable from any thread.
    virtual void ShowMessage(const std::string& text) = 0;
};

// What the main window logic needs from a front end (Qt window, command line, tests).
class IWindowLayer : public IMessageSink {
public:
    // Multi-selection open-file dialog for existing files. filter is a panel's filter
    // text ("description|*.a;*.b||"). Returns the chosen full paths, empty when cancelled.
    // Called on the window thread.
    virtual std::vector<std::string> ChooseFiles(const std::string& filter) = 0;
    // Moves the progress bar to pos (0..100) and shows it; 0 hides it. Any thread.
    virtual void SetProgressPos(int pos) = 0;
    // The running job's progress (worker thread, a few times a second at most).
    // A front end that shows only a bar can leave it to SetProgressPos.
    virtual void ReportProgress(const JobProgress& progress) { SetProgressPos(progress.percent); }
    // The job has ended (worker thread, after its last message was dismissed).
    virtual void JobFinished(const JobResult& /*result*/) {}
};
