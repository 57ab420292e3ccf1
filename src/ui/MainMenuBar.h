#pragma once

#include <QMenuBar>

#include <functional>

class CommandActions;

// The menu tree over the window's commands. The recent-folders submenu is made
// afresh each time it opens, from whatever the owner lists then.
class MainMenuBar : public QMenuBar {
public:
    static constexpr int recentLimit = 10;

    MainMenuBar(CommandActions& actions, QWidget* parent = nullptr);

    QMenu* recentMenu() const { return m_recentMenu; }

    std::function<QStringList()> recentFolders;
    std::function<void(const QString& folder)> onOpenRecent;

private:
    void rebuildRecentMenu();

    CommandActions& m_actions;
    QMenu* m_recentMenu = nullptr;
};
