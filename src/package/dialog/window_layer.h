#pragma once

#include <string>
#include <vector>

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
};
