#include "filelist/ui/ThumbStrip.h"

#include "filelist/Imgfile.h"
#include "filelist/Thumbnail.h"
#include "filelist/ThumbnailJob.h"
#include "support/WorkPools.h"
#include "support/ui/UiServices.h"
#include "support/ui/WindowContext.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QProgressBar>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

const QString kCrLf = QStringLiteral("\r\n");
constexpr int kEntryRole = Qt::UserRole + 1; // the item's position in the current list

QString ReadFailedText(const QString& fullName, const QString& why) {
    return QStringLiteral("读取图片：") + QDir::toNativeSeparators(fullName) +
           QStringLiteral(" 时发生错误，原因：") + why + QStringLiteral("！") + kCrLf +
           QStringLiteral("该文件不是标准格式的文件，或者该文件已经被损坏！") + kCrLf + kCrLf +
           QStringLiteral("点击“确定”：将继续读取下一张图片，仍然有问题请联系软件开发商...") + kCrLf +
           QStringLiteral("点击“取消”：将退出读取图片。");
}

} // namespace

// The busy cursor stays up while the strip fills, across many events.
struct TThumbStrip::TBusy {
    TBusy() { QApplication::setOverrideCursor(Qt::BusyCursor); }
    ~TBusy() { QApplication::restoreOverrideCursor(); }
    TBusy(const TBusy&) = delete;
    TBusy& operator=(const TBusy&) = delete;
};

TThumbStrip::TThumbStrip(TWindowContext& ctx, QWidget* parent) : QWidget(parent), FCtx(ctx) {
    setObjectName(QStringLiteral("ThumbStrip"));
    LVImage = new QListWidget;
    LVImage->setObjectName(QStringLiteral("LVImage"));
    LVImage->setViewMode(QListView::IconMode);
    LVImage->setIconSize(QSize(kThumbSide, kThumbSide));
    LVImage->setMovement(QListView::Static);
    LVImage->setResizeMode(QListView::Adjust);
    LVImage->setFlow(QListView::LeftToRight);
    LVImage->setWrapping(true);
    LVImage->setUniformItemSizes(true);
    LVImage->setWordWrap(false);
    LVImage->setTextElideMode(Qt::ElideMiddle);
    LVImage->setSelectionMode(QAbstractItemView::SingleSelection);
    const int textH = LVImage->fontMetrics().height();
    LVImage->setGridSize(QSize(kThumbSide + 10, kThumbSide + textH + 12));
    LVImage->setMinimumHeight(kThumbSide + textH + 24);
    // Thumbnails wrap into as many columns as fit; there is never anything to the side.
    LVImage->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    LVImage->installEventFilter(this);
    pbStrip = new QProgressBar;
    pbStrip->setObjectName(QStringLiteral("pbStrip"));
    pbStrip->setRange(0, 1);
    pbStrip->setValue(0);
    pbStrip->setTextVisible(false);
    pbStrip->setMaximumHeight(10);
    // Shown only while thumbnails come in; its room stays so the strip never jumps.
    QSizePolicy keep = pbStrip->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    pbStrip->setSizePolicy(keep);
    pbStrip->hide();

    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(2);
    l->addWidget(LVImage, 1);
    l->addWidget(pbStrip);

    connect(LVImage, &QListWidget::itemSelectionChanged, this, &TThumbStrip::SelectionChanged);
    connect(LVImage, &QListWidget::itemDoubleClicked, this, [this] { emit PreviewRequested(); });
}

void TThumbStrip::FitOneColumn() {
    // The cell is as wide as the strip leaves beside its vertical scroll bar (whatever the
    // skin makes of the bar and the frame), within a little room around the thumbnail: a
    // cell wider than that would need a horizontal bar once the vertical one comes.
    const int bar = LVImage->verticalScrollBar()->sizeHint().width();
    const int room = LVImage->width() - 2 * LVImage->frameWidth() - bar;
    const int width = qBound(kThumbSide + 2, room, kThumbSide + 10);
    if (LVImage->gridSize().width() != width)
        LVImage->setGridSize(QSize(width, LVImage->gridSize().height()));
}

bool TThumbStrip::eventFilter(QObject* watched, QEvent* e) {
    if (watched == LVImage && (e->type() == QEvent::Resize || e->type() == QEvent::StyleChange))
        FitOneColumn();
    return QWidget::eventFilter(watched, e);
}

TThumbStrip::~TThumbStrip() {
    DropJob();
}

void TThumbStrip::DropJob() {
    pbStrip->hide();
    if (!FJob) return;
    FJob->Cancel();
    FJob->disconnect(this);
    FJob->deleteLater();
    FJob = nullptr;
}

void TThumbStrip::Rebuild() {
    DropJob();
    ++FGeneration;
    FInBox = false;
    if (!FBusy) FBusy = std::make_unique<TBusy>();
    {
        const QSignalBlocker quiet(LVImage);
        LVImage->clear();
    }
    FEntries = FCtx.CurrentList.Files();
    FLoaded.clear();
    FLoaded.reserve(FEntries.size());
    FAnyFailed = false;
    FNeedRefresh = false;
    pbStrip->setRange(0, qMax<int>(1, static_cast<int>(FEntries.size())));
    pbStrip->setValue(0);
    if (FEntries.empty()) {
        Finish();
        return;
    }
    QStringList files;
    files.reserve(static_cast<int>(FEntries.size()));
    for (const TImgFileInfo& e : FEntries)
        files << e.IFileName;
    FJob = new TThumbnailJob(files, this);
    connect(FJob, &TThumbnailJob::ResultsReady, this, &TThumbStrip::Drain);
    FJob->Start(FCtx.Pools->Strip);
    pbStrip->show();
}

void TThumbStrip::Drain() {
    // A box is up and its answer is still pending: what arrives meanwhile waits for it.
    if (FInBox || !FJob) return;
    const unsigned generation = FGeneration;
    for (;;) {
        std::vector<TThumbResult> batch = FJob->TakeReady();
        if (batch.empty()) break;
        for (TThumbResult& r : batch) {
            const TImgFileInfo& entry = FEntries[static_cast<size_t>(r.Index)];
            if (r.Ok()) {
                auto* item = new QListWidgetItem(QIcon(QPixmap::fromImage(r.Image)),
                                                 QFileInfo(entry.IFileName).fileName());
                item->setData(kEntryRole, r.Index);
                item->setToolTip(QDir::toNativeSeparators(entry.IFileName));
                LVImage->addItem(item);
                FLoaded.push_back(entry);
                pbStrip->setValue(pbStrip->value() + 1);
                continue;
            }
            FAnyFailed = true;
            if (!QFileInfo::exists(entry.IFileName)) {
                FNeedRefresh = true;
                continue;
            }
            FInBox = true;
            const TMsgResult answer =
                FCtx.Ui.Message(FCtx.Window, FCtx.Caption, ReadFailedText(entry.IFileName, r.Error),
                                TMsgIcon::Warning, TMsgButtons::OkCancel);
            // The box ran its own event loop: the strip may have been started over meanwhile.
            if (generation != FGeneration || !FJob) return;
            FInBox = false;
            if (answer == TMsgResult::Cancel) {
                FJob->Cancel();
                Finish();
                return;
            }
        }
    }
    if (FJob && FJob->IsDone()) Finish();
}

void TThumbStrip::Finish() {
    DropJob();
    pbStrip->setValue(0);
    if (FAnyFailed) {
        // The current list holds what the strip shows, position for position.
        FCtx.CurrentList.CopyFileList(FLoaded);
        for (int i = 0; i < LVImage->count(); ++i)
            LVImage->item(i)->setData(kEntryRole, i);
    }
    FBusy.reset();
    FEntries.clear();
    FLoaded.clear();
    if (FNeedRefresh) {
        FNeedRefresh = false;
        emit RefreshRequested();
        return;
    }
    if (LVImage->count() == 0) {
        FCtx.CurrentList.SetIndex(-1);
        ClearPreviews();
    } else if (LVImage->selectedItems().isEmpty()) {
        LVImage->setCurrentRow(0);
    } else {
        SelectionChanged(); // chosen while the strip filled: positions may have moved
    }
}

void TThumbStrip::AttachStatusPanels(QLabel* count, QLabel* modified, QLabel* file) {
    FPanels[0] = count;
    FPanels[1] = modified;
    FPanels[2] = file;
}

void TThumbStrip::ClearPreviews() {
    emit PicturesCleared();
    for (int i : {1, 2})
        if (FPanels[i]) FPanels[i]->clear();
}

void TThumbStrip::SelectionChanged() {
    const QList<QListWidgetItem*> sel = LVImage->selectedItems();
    if (sel.isEmpty() || FCtx.CurrentList.GetFileCount() == 0) return;
    const int index = sel.first()->data(kEntryRole).toInt();
    if (index < 0 || index >= FCtx.CurrentList.GetFileCount()) return;
    const QString file = FCtx.CurrentList.Files()[static_cast<size_t>(index)].IFileName;
    const QFileInfo info(file);
    if (!info.exists()) {
        // The picture went away since the strip was filled: bring the list up to date instead.
        emit RefreshRequested();
        return;
    }
    FCtx.CurrentList.SetIndex(index);
    if (FPanels[0]) FPanels[0]->setText(CountText);
    if (FPanels[1])
        FPanels[1]->setText(QStringLiteral("修改日期：") +
                            info.lastModified().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
    if (FPanels[2]) FPanels[2]->setText(QDir::toNativeSeparators(file));
    FCtx.RefreshPreview();
}
