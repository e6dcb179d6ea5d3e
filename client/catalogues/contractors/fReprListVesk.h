#pragma once

#include "fDataList.h"

#include <memory>

namespace vesk {

class FrameLayoutKeeper;

class TfUnGroup;

// The browser's representatives page: the representatives group tree and the representatives
// of the selected group, with the short representative dialog.
class TfReprListVesk : public TfDataList
{
    Q_OBJECT
public:
    explicit TfReprListVesk(QWidget *parent = nullptr);
    ~TfReprListVesk() override;

    // With no representative the tree is built for the business; otherwise the page turns to
    // the representative's business and group and positions on it.
    void OpenReprListVesk(const QVariant &reprId, bool showBusinessColumn, bool toolBarVisible,
                          bool selectionMode, const QVariant &business);
    void LocateRepresentative(const QVariant &id);

    TfUnGroup *groupTree() const { return m_groups; }

    QAction *aNew = nullptr;
    QAction *aProperty = nullptr;
    QAction *aDelete = nullptr;
    QAction *aRefreshe = nullptr;
    QAction *aSetGrp = nullptr;

protected:
    void updateActions() override;

private:
    void loadGroup();
    void editRepresentative(bool create);
    void deleteRepresentative();
    void moveToGroup();

    TfUnGroup *m_groups = nullptr;
    bool m_toolBarVisible = true;
    bool m_selectionMode = false;
    std::unique_ptr<FrameLayoutKeeper> m_paneWidth; // last: it saves while the splitter exists
};

} // namespace vesk
