#pragma once

#include <QIcon>
#include <QList>
#include <QObject>

// A list of images of one size, handed out as icons (the tray icon's animation frames).
class TImageList : public QObject {
    Q_OBJECT

public:
    explicit TImageList(QObject* owner = nullptr);
    // Tells whoever uses the list that it is going away.
    ~TImageList() override;

    int Count() const { return static_cast<int>(FImages.size()); }
    void Add(const QIcon& image);
    // Image index as an icon; an empty icon when there is no such image.
    void GetIcon(int index, QIcon& icon) const;

signals:
    void Removing(TImageList* list);

private:
    QList<QIcon> FImages;
};
