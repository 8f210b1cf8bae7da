// What tamoscn-scan's application prints of the messages it is told: a line for every message,
// and on a terminal a progress bar under the latest line.
#pragma once

#include "platform/wia_api.h"
#include "tools/common/simulated_app.h"

class ProgressLines {
  public:
    explicit ProgressLines(bool progressBar) : progressBar_(progressBar) {}

    void Show(const simulated::ReceivedMessage& message);
    // Ends the bar's line, if one is shown.
    void EndLine();

  private:
    void DrawBar(LONG percent);

    bool progressBar_;
    bool barShown_ = false;
};
