/*
 * Prints a line for each message and, if asked, redraws a bar under it; barShown_ tells whether
 * the cursor still stands on a bar that must be cleared or ended first.
 */
#include "tools/tamoscn-scan/progress_lines.h"

#include <cstdio>

void ProgressLines::Show(const simulated::ReceivedMessage& message) {
    const WiaTransferParams& params = message.params;
    const char* name = params.lMessage == WIA_TRANSFER_MSG_STATUS          ? "status"
                       : params.lMessage == WIA_TRANSFER_MSG_END_OF_STREAM ? "end-of-stream"
                                                                           : "other";
    // The bar takes 47 columns, so 60 blanks wipe it before the message is printed in its place.
    if (barShown_)
        std::printf("\r%60s\r", "");
    std::printf("message %-13s (%ld) percent %3ld bytes %llu flags %ld\n", name,
                static_cast<long>(params.lMessage), static_cast<long>(params.lPercentComplete),
                static_cast<unsigned long long>(params.ulTransferredBytes),
                static_cast<long>(message.flags));
    barShown_ = false;
    if (progressBar_)
        DrawBar(params.lPercentComplete);
}

void ProgressLines::DrawBar(LONG percent) {
    if (percent < 0)
        percent = 0;
    if (percent > 100)
        percent = 100;
    char bar[41];
    // Rounds down: 37 percent fills 14 of the 40 cells.
    const int filled = static_cast<int>(percent * 40 / 100);
    for (int i = 0; i < 40; ++i)
        bar[i] = i < filled ? '#' : '.';
    bar[40] = '\0';
    std::printf("[%s] %3ld%%", bar, static_cast<long>(percent));
    // Without a newline, buffered output could hold the bar back.
    std::fflush(stdout);
    barShown_ = true;
}

void ProgressLines::EndLine() {
    if (barShown_)
        std::printf("\n");
    barShown_ = false;
}
