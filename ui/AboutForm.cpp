#include "AboutForm.h"

#include "AboutSettings.h"
#include "AboutText.h"
#include "DesktopLook.h"
#include "Guard.h"
#include "Text8.h"
#include "WindowModal.h"

#include <QDesktopServices>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <algorithm>
#include <optional>

namespace {
// The result of OK, whichever way it is pressed.
constexpr int kResultOK = 1;
// The memory figure is right-aligned on this edge, and kept this far from its caption and from
// the box's right side when it is wider than the layout foresaw.
constexpr int kPhysMemRight = 225;
constexpr int kPhysMemGap = 4;
constexpr int kMargin = 6;

// Where the MS fonts are missing, fall back on fonts of about their width, so the fixed layout
// still fits.
QFont DialogFont(int pointSize)
{
    QFont font;
    font.setFamilies({ "MS Sans Serif", "Microsoft Sans Serif", "Liberation Sans", "Arimo", "Arial" });
    font.setPointSize(pointSize);
    return TDesktopLook::Grown(font);
}

QFont VerdanaFont(int pointSize)
{
    QFont font;
    font.setFamilies({ "Verdana", "DejaVu Sans", "Bitstream Vera Sans" });
    font.setPointSize(pointSize);
    font.setBold(true);
    return TDesktopLook::Grown(font);
}

// Lengths as designed, grown with the desktop's font like the fonts.
int Grown(int designed)
{
    return TDesktopLook::Grown(designed);
}

// A label as designed: placed by its top left, in its own font and colour.
template <class Label = QLabel>
Label* MakeLabel(QWidget* parent, int left, int top, const QFont& font, std::optional<QColor> colour = {})
{
    auto* label = new Label(parent);
    label->setFont(font);
    if (colour) {
        // The designed colour where the desktop's palette lets it be read.
        QPalette palette = label->palette();
        const double least
            = TDesktopLook::IsLarge(font) ? TDesktopLook::kLeastLargeContrast : TDesktopLook::kLeastContrast;
        for (QPalette::ColorGroup group : { QPalette::Active, QPalette::Inactive })
            palette.setColor(group, QPalette::WindowText,
                TDesktopLook::Readable(*colour, parent->palette().color(group, QPalette::Window),
                    palette.color(group, QPalette::WindowText), least));
        label->setPalette(palette);
    }
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label->move(Grown(left), Grown(top));
    return label;
}

// Labels size themselves to their text.
void SetText(QLabel* label, const QString& text)
{
    label->setText(text);
    label->adjustSize();
}
} // namespace

TAboutServices SystemAboutServices()
{
    return {
        [] { return SystemOsVersion(); },
        [] { return TotalPhysicalMemory(); },
        [] { return QLocale::system().groupSeparator(); },
        [](const QUrl& url) { return QDesktopServices::openUrl(url); },
    };
}

TAboutServices& AboutServices()
{
    static TAboutServices services = SystemAboutServices();
    return services;
}

TAboutBox::TAboutBox(QWidget* parent)
    : QDialog(parent,
        Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
            | Qt::WindowCloseButtonHint)
{
    setWindowTitle(QStringLiteral("About Listamo..."));
    setFont(DialogFont(8));
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, palette.color(QPalette::Button));
    setPalette(palette);

    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setGeometry(Grown(176), Grown(143), Grown(75), Grown(25));
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, [this] { done(kResultOK); });

    Copyright = MakeLabel(this, 40, 49, VerdanaFont(8), Qt::black);

    Bevel1 = new QFrame(this);
    Bevel1->setFrameShape(QFrame::HLine);
    Bevel1->setFrameShadow(QFrame::Sunken);
    Bevel1->setGeometry(Grown(6), Grown(94), Grown(251), 2);

    SKUName = MakeLabel(this, 48, 9, VerdanaFont(14), Qt::red);
    SetText(SKUName, QStringLiteral("Listamo"));
    PhysMem = MakeLabel(this, kPhysMemRight - 6, 121, font());
    PhysMem->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    OS = MakeLabel(this, 6, 103, font());
    Label3 = MakeLabel(this, 6, 120, font());
    Label1 = MakeLabel(this, 64, 80, font());

    QFont linkFont = DialogFont(10);
    linkFont.setUnderline(true);
    Label2 = MakeLabel<TLinkLabel>(this, 64, 64, linkFont, Qt::blue);
    connect(Label2, &TLinkLabel::activated, this, [this] { Guard([&] { Label2Click(); }); });
    // After OK, where the focus starts: Tab reaches the address.
    setTabOrder(OKButton, Label2);

    setFixedSize(Grown(259), Grown(174));
    const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    if (screen)
        setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(), screen->geometry()));

    FormCreate();
    OKButton->setFocus();
}

void TAboutBox::FormCreate()
{
    const TAboutServices& services = AboutServices();
    SetText(Copyright, QString::fromUtf8(AboutSettings::kCopyrightNotice));
    SetText(Label2, QString::fromUtf8(AboutSettings::kWebAddressShown));
    // The version sits under the maker's lines, clear of the address whatever its font's height.
    SetText(Label1, QStringLiteral("Version " LISTAMO_VERSION));
    Label1->move(Label1->x(), std::max(Label1->y(), Label2->geometry().bottom() + 1));

    const TOsVersionInfo os = services.OsVersion();
    SetText(OS, ToQString(OsText(os)));
    SetText(Label3, ToQString(MemoryCaption(os)));
    // Right-aligned: the text grows to the left and its right edge stays put, unless a figure of
    // many gigabytes would run into the caption; then it moves right as far as it must.
    SetText(PhysMem, MemoryText(services.PhysicalMemory(), services.ThousandSeparator()));
    int left = Grown(kPhysMemRight) - PhysMem->width();
    const int clear = Label3->geometry().right() + 1 + Grown(kPhysMemGap);
    if (left < clear)
        left = std::min(clear, width() - Grown(kMargin) - PhysMem->width());
    PhysMem->move(left, PhysMem->y());

    // Read out when the box opens, in the order they stand: a screen reader says the focused OK
    // button and the box's description, not labels that nothing points to.
    const QStringList lines { SKUName->text(), Copyright->text(), Label2->text(), Label1->text(), OS->text(),
        Label3->text() + QLatin1Char(' ') + PhysMem->text() };
    setAccessibleDescription(lines.join(QLatin1Char('\n')));
}

void TAboutBox::Label2Click()
{
    // The address opened is a setting of its own, never the label's text. A desktop that cannot
    // open it leaves the box as it is.
    AboutServices().OpenUrl(QUrl(QString::fromUtf8(AboutSettings::kWebAddressOpened)));
}

void TAboutBox::keyPressEvent(QKeyEvent* event)
{
    // OK is the cancel button as well: Esc presses it, so Esc ends the box like Enter does.
    if (event->matches(QKeySequence::Cancel)) {
        OKButton->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

void ShowAboutBox(QWidget* parent)
{
    // Made anew for each showing, so its figures are current. The pointer is guarded because the
    // parent may be destroyed during the modal loop and take the box with it.
    QPointer<TAboutBox> box = new TAboutBox(parent);
    struct FreeBox {
        QPointer<TAboutBox>& box;
        ~FreeBox() { delete box.data(); }
    } freeBox { box };
    ExecWindowModal(*box);
}
