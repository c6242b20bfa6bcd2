#pragma once

#include "app/CommandLine.h"

#include <memory>

namespace zentora::desktop {
class Prompts;
}

namespace zentora::app {

// The command line's windows: the message boxes of `prompts` and the
// placement dialog, each with the default pointer. The one the program's
// windows module hands to the command line, and the one the tests drive with
// recording prompts.
class CommandLineWindows final : public CommandLineUi {
public:
    // `keep` is what the prompts need alive (the GUI application), held as
    // long as these windows are.
    explicit CommandLineWindows(desktop::Prompts &prompts, std::shared_ptr<void> keep = {});

    void stop(const QString &text, const QString &caption) override;
    PlacementAnswer askPlacement(const QString &path, const QString &title) override;

private:
    std::shared_ptr<void> m_keep;
    desktop::Prompts &m_prompts;
};

} // namespace zentora::app
