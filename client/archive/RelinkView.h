#pragma once

#include <QWidget>

namespace vesk {

class TfRelinkView;

// The MDI child "Переназначения" holding the reassignments frame; the program keeps at most one.
class TRelinkView : public QWidget
{
    Q_OBJECT
public:
    explicit TRelinkView(QWidget *parent = nullptr);

    TfRelinkView *frame() const { return m_frame; }

private:
    TfRelinkView *m_frame = nullptr; // child
};

} // namespace vesk
