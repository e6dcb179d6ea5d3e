#pragma once

#include <QWidget>
#include <memory>

namespace vesk {

class TfArcVesk;

// The MDI child "Архив" holding the archive frame. The program keeps at most one; the main
// window finds it by its object name "ArcVesk" and hands it saved operations.
class TArcVesk : public QWidget
{
    Q_OBJECT
public:
    explicit TArcVesk(QWidget *parent = nullptr);

    // Asks for a business (the only one open to the user is taken at once) and makes the
    // window for it; nullptr when the user cancelled. A window that cannot be opened is not
    // made and the reason is raised as VeskError.
    static std::unique_ptr<TArcVesk> Create(QWidget *owner);

    TfArcVesk *frame() const { return m_frame; }

    // Reloads the list and puts the cursor on the operation.
    Q_INVOKABLE void ArchiveShowOperation(int id);

private:
    TfArcVesk *m_frame = nullptr; // child
};

} // namespace vesk
