#pragma once

#include "LinkLabel.h"
#include "OsInfo.h"

#include <QDialog>
#include <QString>
#include <QUrl>
#include <cstdint>
#include <functional>

class QFrame;
class QLabel;
class QPushButton;

// What the About box reads from the system and how it opens the maker's web address. Filled with
// the real system's; tests replace parts of it and put it back.
struct TAboutServices {
    std::function<TOsVersionInfo()> OsVersion;
    std::function<uint64_t()> PhysicalMemory;
    std::function<QString()> ThousandSeparator;
    // Hands the address to the desktop; false when that failed.
    std::function<bool(const QUrl&)> OpenUrl;
};
TAboutServices& AboutServices();
TAboutServices SystemAboutServices();

// The modal About box: product, version, maker, operating system and memory.
class TAboutBox : public QDialog {
    Q_OBJECT

public:
    explicit TAboutBox(QWidget* parent = nullptr);

    QPushButton* OKButton;
    QLabel* Copyright;
    QFrame* Bevel1;
    QLabel* SKUName;
    QLabel* PhysMem;
    QLabel* OS;
    QLabel* Label3;
    QLabel* Label1;
    TLinkLabel* Label2;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void FormCreate();
    void Label2Click();
};

// Makes a new box, shows it modally and frees it when the showing ends, however it ends.
void ShowAboutBox(QWidget* parent = nullptr);
