#pragma once
// Start-up's and shutdown's view of the windows: the main window's lists and controls, and the windows
// created after it (the Report Viewer, the upload window), found through ProgramWindows.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "logs/LogsFile.h"
#include "shell/StartupShutdown.h"

class QWidget;

namespace vantrel {

class TForm1;

class StartupShutdownBinding final : public StartupShutdownHost {
public:
    explicit StartupShutdownBinding(TForm1 &form) : form_(form) {}

    void resetRunFlags() override;
    void setReports(std::vector<ReportDefinition> reports) override;
    std::vector<ReportDefinition> reports() const override;
    QueryList &queries() override;
    void queriesLoaded() override;
    LogList &logs() override;
    void logsLoaded() override;
    WindowBounds designedMainBounds() const override;
    CivilDate today() const override;
    void applySettings(const Settings &settings) override;
    Settings currentSettings() const override;
    void openLastTable(const std::string &path) override;
    std::optional<std::pair<std::string, std::string>> openTable() const override;
    void flushTable() override;
    void setFtpIdle() override;

private:
    TForm1 &form_;
};

// A window's frame position and size, as the settings file keeps them; nothing while it is minimised
// or maximised.
std::optional<WindowBounds> normalBounds(const QWidget &window);
// Places a window by its frame at saved bounds, on the nearest screen when they lie off every screen.
void placeWindow(QWidget &window, const WindowBounds &bounds);
// Saved bounds moved onto the nearest screen when they lie off every screen.
WindowBounds onAScreen(const WindowBounds &bounds);

} // namespace vantrel
