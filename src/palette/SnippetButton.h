#pragma once

#include <QPushButton>

// A snippet button: a caption too wide for it (eight full-width characters on
// 68 × 20 pixels) first takes smaller margins, and when even those are too
// narrow it starts at the left edge and is elided at its end, so its beginning
// shows whole. text() stays the caption as given.
class SnippetButton : public QPushButton
{
    Q_OBJECT
public:
    // Pixels between the button's edge and a caption that overflows.
    static constexpr int TightMargin = 3;

    using QPushButton::QPushButton;

protected:
    void paintEvent(QPaintEvent* event) override;
};
