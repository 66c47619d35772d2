; Kelvora composer - 简体中文

[General]
Language=简体中文
Charset=134
FontName=
FontSize=

[TMainForm]
self.Caption=Kelvora
pnlInfo.Caption=添加图片并填写标题，然后预览或导出展示包。
Menu_0=语言(&L)
Menu_1=文件(&F)
Menu_2=最近的文件(&R)
Menu_3=控制(&C)
Menu_4=帮助(&H)
Menu_5=排序(&S)
Act_NewFile.Caption=新建文件(&N)
Act_NewFile.Hint=新建一个媒体列表
Act_OpenFile.Caption=打开文件(&O)...
Act_OpenFile.Hint=打开媒体文件
Act_SaveFile.Caption=保存文件(&S)...
Act_SaveFile.Hint=保存媒体列表
Act_SaveAs.Caption=另存为(&A)...
Act_SaveAs.Hint=以其他文件名保存媒体列表
Act_RecentFile0.Caption=<空>
Act_Exit.Caption=退出(&X)
Act_Exit.Hint=关闭编排器
Act_AddFiles.Caption=添加文件(&A)...
Act_AddFiles.Hint=向列表添加图片
Act_AddFolder.Caption=添加文件夹(&D)...
Act_AddFolder.Hint=把文件夹及其子文件夹中的图片和视频加入列表
Act_ModifyItem.Caption=修改项目(&M)
Act_ModifyItem.Hint=编辑所选项目的标题
Act_RemoveItems.Caption=删除项目
Act_RemoveItems.Hint=从列表中删除所选项目
Act_Preview.Caption=预览(&P)
Act_Preview.Hint=在播放器中显示列表
Act_ExportPackage.Caption=导出展示包(&E)...
Act_ExportPackage.Hint=生成可独立播放的展示包
Act_Undo.Caption=撤销(&U)
Act_Undo.Hint=撤销对列表的上一次更改
Act_Redo.Caption=重做(&R)
Act_Redo.Hint=重新执行撤销的更改
Act_MoveUp.Caption=上移(&U)
Act_MoveUp.Hint=将所选项目上移一位
Act_MoveDown.Caption=下移(&W)
Act_MoveDown.Hint=将所选项目下移一位
Act_MoveToTop.Caption=移到顶部(&T)
Act_MoveToTop.Hint=将所选项目移到列表开头
Act_MoveToBottom.Caption=移到底部(&B)
Act_MoveToBottom.Hint=将所选项目移到列表末尾
Act_SortNameAsc.Caption=按文件名升序
Act_SortNameDesc.Caption=按文件名降序
Act_SortDateAsc.Caption=按拍摄日期升序
Act_SortDateDesc.Caption=按拍摄日期降序
Act_SortCaptionAsc.Caption=按标题升序
Act_SortCaptionDesc.Caption=按标题降序
Act_ShowPicture.Caption=图片窗格(&N)
Act_ShowPicture.Hint=在列表旁显示所选图片
Act_Help.Caption=帮助(&H)...
Act_About.Caption=关于(&A)...
FolderAdded=已添加 %1 个，跳过 %2 个（既非图片也非视频）；已搜索的文件夹：%3 个。
FolderUnreadable=无法读取的文件夹：%1 个。
NoFiles=没有文件
OneFile=%1 个文件（%2）
FileCount=%1 个文件（%2）

[TMessageForm]
self.Caption=消息...
btnOk.Caption=确定(&O)
btnCancel.Caption=取消(&C)
btnClose.Caption=关闭(&C)

[TPackageExportForm]
self.Caption=导出展示包...
gbx1.Caption=信息：
lbl1.Caption=导出到：
lbl2.Caption=平台：
rdo1.Caption=Windows
rdo2.Caption=Linux x86-64
rdo3.Caption=Linux ARM 64 位
chk1.Caption=隐藏鼠标指针。
chk2.Caption=隐藏关闭按钮。（仍可按 ESC 键关闭）
lbl3.Caption=幻灯片：每张图片的秒数：
chk3.Caption=最后一张图片之后从第一张继续。
lbl4.Caption=无输入多少秒后自动开始幻灯片（0：从不）：
chk4.Caption=播放视频的声音（音乐暂停）。
lbl6.Caption=幻灯片：视频最长秒数（0：完整）：
lbl7.Caption=屏幕旋转安装：将展示墙顺时针旋转（度）：
lbl8.Caption=开放时间，例如 Mon-Fri 08:00-18:00; Sat 10:00-14:00（留空：始终开启）：
lbl9.Caption=实时文件夹，监视新图片（位于展示包旁；留空：无）：
BadSchedule=无法读取开放时间：%s。请按如下格式填写星期和时间（星期用英文缩写）："Mon-Fri 08:00-18:00; Sat 10:00-14:00"。
btnOk.Caption=确定(&O)
btnCancel.Caption=取消(&C)
NoPlayer="%s" 中没有播放器。
NotInstalled=本安装中没有：%s。

[TProgressForm]
self.Caption=正在处理...
btn1.Caption=取消

[TMediaFileManager]
FileTypes=Kelvora 媒体文件 (*.kmf)|*.kmf|所有文件 (*.*)|*.*||
NewMedia=新媒体
ReplacePackage=文件夹 "%s" 中有以前导出的包。要替换它吗？
FolderNotEmpty=文件夹 "%s" 不是空的。要把包放在其中的文件之间吗？
OthersStayPackageGoes=以前导出到那里的包将被替换；其他文件保留。
OthersStay=其中的文件保留。
FilesReplaced=同名文件将被替换（%1 个）：%2。其他文件保留。
PicturesInFolder=此列表的图片就在这个文件夹中。
NoSpace=在 "%s" 中没有足够的可用空间存放此包。
SpaceNeeded=需要 %1；可用 %2。
PackageReady=包已准备好，位于 "%s"。
StartWindows=要放映，请在 Windows 电脑上启动该文件夹中的 "%s"。
StartLinux=要放映，请在 Linux 电脑 (x86-64) 上启动该文件夹中的 "%s"。
StartLinuxArm64=要放映，请在使用 64 位 ARM 处理器的 Linux 电脑（例如 Raspberry Pi）上启动该文件夹中的 "%s"。
NotRemoved=无法删除的以前的包中的文件（%1 个）：%2
OpenFolder=打开文件夹(&O)
CannotOpenFolder=无法打开文件夹 "%s"：系统没有指定显示文件夹的程序。

[TFileOpenUtility]
FileModified=文件“%s”已被修改，是否保存？
FileAlreadyOpened=该文件已经打开，仍要再次打开吗？

[TPackageFolder]
CannotRemove=无法删除文件 "%s"。
