#pragma once
// What the run sequence needs of the loader window, whatever draws it: the
// Win32 window, the FLTK window or the terminal.
namespace qarv {

class LoaderView {
public:
    virtual ~LoaderView() = default;

    // The progress bar's position, 0 to 100.
    virtual void SetProgressPosition(int position) = 0;
    virtual void SetProgressVisible(bool visible) = 0;
    // The "&Shutdown this program" button, hidden until a run fails.
    virtual void SetButtonVisible(bool visible) = 0;
    // Draws the whole window now, before the run keeps the thread busy.
    virtual void RepaintNow() = 0;
    // Closes the main window, which ends the application.
    virtual void Close() = 0;
};

}  // namespace qarv
