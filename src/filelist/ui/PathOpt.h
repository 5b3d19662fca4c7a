#pragma once
// "添加文件夹选项": how a folder goes into the file list, either as one folder row or as
// the rows of its matching files, and which patterns count. The answers are remembered
// in the settings file (IMPORTPATH) on every close, OK or Cancel.
#include <QDialog>
#include <QString>
#include <QStringList>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;
class QTreeWidget;
class TUiServices;
struct TOptions;

class TPathOpt : public QDialog {
    Q_OBJECT
  public:
    // `options` receives the remembered values, so a later save of all options keeps them.
    TPathOpt(TUiServices& ui, TOptions& options, const QString& caption, QWidget* parent = nullptr);

    // Shows the window modally. A non-empty `presetPath` (a dropped folder) fills the folder
    // field and locks it. True when the user chose "&A添加" on an existing folder.
    bool Execute(const QString& presetPath = {});

    // The answers of the last Execute.
    QString Folder() const; // '/' separators, no trailing '/' except for the root
    bool FolderRowMode() const;
    bool IncludeSubDirs() const;
    QStringList ChosenPatterns() const;
    // The chosen patterns as one pattern text ("*.jpg;*.jpeg;*.gif").
    QString PatternText() const;

    // The built-in patterns offered in "待选的文件扩展名".
    static QStringList BuiltInPatterns();

    QLineEdit* edtPath;
    QToolButton* btnBrowse;
    QRadioButton *rbAddFolderRow, *rbAddFiles;
    QCheckBox* chkSubDir;
    QLabel* lblExtHint;
    QTreeWidget *lvAvailExt, *lvSelExt;
    QToolButton *btnToSel, *btnToAvail;
    QPushButton *btnOK, *btnCancel, *btnHelp;

  public slots:
    void done(int result) override;

  private:
    void LoadRemembered(const QString& presetPath);
    void SaveRemembered();
    void UpdateEnabled();
    void MoveToChosen();
    void RemoveChosen();
    void TryAccept();
    void Browse();
    void OpenHelp();
    void SetChosen(const QStringList& patterns);

    TUiServices& FUi;
    TOptions& FOptions;
    QString FCaption;
};
