<?xml version='1.0' encoding='utf-8'?>
<TS version="2.1" language="zh_CN">
<context>
    <name>DeviceUser</name>
    <message>
        <source>Prompt</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>Scanner not found!</source>
        <translation>未找到扫描仪！</translation>
    </message>
    <message>
        <source>Select log file path</source>
        <translation>选择日志文件路径</translation>
    </message>
</context>
<context>
    <name>Dialog_FullScreen</name>
    <message>
        <source>Full Screen</source>
        <translation>全屏</translation>
    </message>
    <message>
        <source>Exit fullscreen</source>
        <translation>退出全屏</translation>
    </message>
</context>
<context>
    <name>Dialog_ImageInfo</name>
    <message>
        <source>Image information</source>
        <translation>图像信息</translation>
    </message>
    <message>
        <source>ok</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>File</source>
        <translation>文件</translation>
    </message>
    <message>
        <source>Image</source>
        <translation>图像</translation>
    </message>
    <message>
        <source>None</source>
        <translation>无</translation>
    </message>
    <message>
        <source>Mono</source>
        <translation>黑白</translation>
    </message>
    <message>
        <source>Gray</source>
        <translation>灰度</translation>
    </message>
    <message>
        <source>Color</source>
        <translation>彩色</translation>
    </message>
</context>
<context>
    <name>Dialog_InsertIndex</name>
    <message>
        <source>Insert index selection</source>
        <translation>插入位置选择</translation>
    </message>
    <message>
        <source>Insert location</source>
        <translation>插入位置</translation>
    </message>
    <message>
        <source>Before first page</source>
        <translation>第一页之前</translation>
    </message>
    <message>
        <source>Before current page</source>
        <translation>当前页之前</translation>
    </message>
    <message>
        <source>After current page</source>
        <translation>当前页之后</translation>
    </message>
    <message>
        <source>After last page</source>
        <translation>最后一页之后</translation>
    </message>
    <message>
        <source>ok</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>cancel</source>
        <translation>取消</translation>
    </message>
</context>
<context>
    <name>Dialog_MoveTo</name>
    <message>
        <source>move to</source>
        <translation>移动到</translation>
    </message>
    <message>
        <source>target index: </source>
        <translation>目标位置：</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
</context>
<context>
    <name>Dialog_OpenImageIndex</name>
    <message>
        <source>Open Page</source>
        <translation>打开页面</translation>
    </message>
    <message>
        <source>pageIndex:</source>
        <translation>页码：</translation>
    </message>
    <message>
        <source>ok</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>cancel</source>
        <translation>取消</translation>
    </message>
</context>
<context>
    <name>Dialog_SaveAs</name>
    <message>
        <source>Save As</source>
        <translation>另存为</translation>
    </message>
    <message>
        <source>Compression Option</source>
        <translation>压缩选项</translation>
    </message>
    <message>
        <source>Use subfolder based on current date</source>
        <translation>使用以当前日期命名的子文件夹</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>保存</translation>
    </message>
    <message>
        <source>%1 already exists.
Do you want to replace it?</source>
        <translation>%1 已存在。
是否替换？</translation>
    </message>
</context>
<context>
    <name>Dialog_SaveMessageBox</name>
    <message>
        <source>Dialog</source>
        <translation>对话框</translation>
    </message>
    <message>
        <source>modified, save it?</source>
        <translation>图像已修改，是否保存？</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>是</translation>
    </message>
    <message>
        <source>save, do not remind again</source>
        <translation>保存，不再提醒</translation>
    </message>
    <message>
        <source>No</source>
        <translation>否</translation>
    </message>
</context>
<context>
    <name>Dialog_WriteSettings</name>
    <message>
        <source>Write Settings</source>
        <translation>写入设置</translation>
    </message>
    <message>
        <source>Compression for black&amp;white picture</source>
        <translation>黑白图像压缩方式</translation>
    </message>
    <message>
        <source>None</source>
        <translation>无</translation>
    </message>
    <message>
        <source>LZW</source>
        <translation>LZW</translation>
    </message>
    <message>
        <source>CCITT G4</source>
        <translation>CCITT G4</translation>
    </message>
    <message>
        <source>Compression for color picture</source>
        <translation>彩色图像压缩方式</translation>
    </message>
    <message>
        <source>JPEG</source>
        <translation>JPEG</translation>
    </message>
    <message>
        <source>Quality</source>
        <translation>质量</translation>
    </message>
    <message>
        <source>Lowest</source>
        <translation>最低</translation>
    </message>
    <message>
        <source>Best</source>
        <translation>最佳</translation>
    </message>
</context>
<context>
    <name>KxImgThumb</name>
    <message>
        <source>tips</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>unsupported file format</source>
        <translation>不支持的文件格式</translation>
    </message>
    <message>
        <source>file have been loaded</source>
        <translation>文件已加载</translation>
    </message>
    <message>
        <source>file have been loaded, do you want to move to end?</source>
        <translation>文件已加载，是否移动到末尾？</translation>
    </message>
    <message>
        <source>file have been loaded, do you want to move to specified location?</source>
        <translation>文件已加载，是否移动到指定位置？</translation>
    </message>
    <message>
        <source>some files have been loaded, do you want to move to end?</source>
        <translation>部分文件已加载，是否移动到末尾？</translation>
    </message>
    <message>
        <source>some files have been loaded, do you want to move to specified location?</source>
        <translation>部分文件已加载，是否移动到指定位置？</translation>
    </message>
    <message>
        <source>Question</source>
        <translation>询问</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>menu_file</source>
        <translation>文件</translation>
    </message>
    <message>
        <source>menu_scan</source>
        <translation>扫描</translation>
    </message>
    <message>
        <source>menu_view</source>
        <translation>视图</translation>
    </message>
    <message>
        <source>menu_Auto_Image_Size</source>
        <translation>自动图像大小</translation>
    </message>
    <message>
        <source>menu_page</source>
        <translation>页面</translation>
    </message>
    <message>
        <source>menu_multiPages</source>
        <translation>多页</translation>
    </message>
    <message>
        <source>menu_image</source>
        <translation>图像</translation>
    </message>
    <message>
        <source>menu_Rotate</source>
        <translation>旋转</translation>
    </message>
    <message>
        <source>menu_user</source>
        <translation>用户</translation>
    </message>
    <message>
        <source>menu_info</source>
        <translation>信息</translation>
    </message>
    <message>
        <source>toolBar</source>
        <translation>工具栏</translation>
    </message>
    <message>
        <source>act_open</source>
        <translation>打开...</translation>
    </message>
    <message>
        <source>act_insert</source>
        <translation>插入本地文件...</translation>
    </message>
    <message>
        <source>act_save</source>
        <translation>保存</translation>
    </message>
    <message>
        <source>act_saveAs</source>
        <translation>另存为...</translation>
    </message>
    <message>
        <source>act_Export</source>
        <translation>导出...</translation>
    </message>
    <message>
        <source>act_autoSave</source>
        <translation>自动保存</translation>
    </message>
    <message>
        <source>act_deleteFile</source>
        <translation>删除所选项</translation>
    </message>
    <message>
        <source>act_closeFile</source>
        <translation>关闭所选项</translation>
    </message>
    <message>
        <source>act_closeAll</source>
        <translation>关闭全部</translation>
    </message>
    <message>
        <source>act_imageInfo</source>
        <translation>图像信息...</translation>
    </message>
    <message>
        <source>act_exit</source>
        <translation>退出</translation>
    </message>
    <message>
        <source>act_selectDevice</source>
        <translation>选择设备源...</translation>
    </message>
    <message>
        <source>act_scannerSettings</source>
        <translation>扫描设置</translation>
    </message>
    <message>
        <source>act_acquire</source>
        <translation>扫描</translation>
    </message>
    <message>
        <source>act_acquireSingle</source>
        <translation>扫描单页</translation>
    </message>
    <message>
        <source>act_acquireInto</source>
        <translation>扫描到...</translation>
    </message>
    <message>
        <source>act_insertFromScanner</source>
        <translation>从扫描插入...</translation>
    </message>
    <message>
        <source>act_fullscreen</source>
        <translation>全屏显示</translation>
    </message>
    <message>
        <source>act_fitWindowSize</source>
        <translation>适合视框大小</translation>
    </message>
    <message>
        <source>act_fitWindowWidth</source>
        <translation>适合视框宽度</translation>
    </message>
    <message>
        <source>act_realSize</source>
        <translation>实际大小</translation>
    </message>
    <message>
        <source>act_zoomIn</source>
        <translation>放大</translation>
    </message>
    <message>
        <source>act_zoomOut</source>
        <translation>缩小</translation>
    </message>
    <message>
        <source>act_toolBar</source>
        <translation>工具栏</translation>
    </message>
    <message>
        <source>act_statusBar</source>
        <translation>状态栏</translation>
    </message>
    <message>
        <source>act_thumbnailBar</source>
        <translation>缩略图栏</translation>
    </message>
    <message>
        <source>act_colorInfo</source>
        <translation>颜色信息</translation>
    </message>
    <message>
        <source>act_previous</source>
        <translation>上一个</translation>
    </message>
    <message>
        <source>act_next</source>
        <translation>下一个</translation>
    </message>
    <message>
        <source>act_first</source>
        <translation>第一个</translation>
    </message>
    <message>
        <source>act_last</source>
        <translation>最后一个</translation>
    </message>
    <message>
        <source>act_openPageNum</source>
        <translation>跳转到...</translation>
    </message>
    <message>
        <source>act_previousPage</source>
        <translation>上一页</translation>
    </message>
    <message>
        <source>act_nextPage</source>
        <translation>下一页</translation>
    </message>
    <message>
        <source>act_firstPage</source>
        <translation>首页</translation>
    </message>
    <message>
        <source>act_lastPage</source>
        <translation>末页</translation>
    </message>
    <message>
        <source>act_sortPages</source>
        <translation>书本排序</translation>
    </message>
    <message>
        <source>act_adjust</source>
        <translation>亮度/对比度/伽马...</translation>
    </message>
    <message>
        <source>act_90Left</source>
        <translation>向左旋转90度</translation>
    </message>
    <message>
        <source>act_90Right</source>
        <translation>向右旋转90度</translation>
    </message>
    <message>
        <source>act_180</source>
        <translation>旋转180度</translation>
    </message>
    <message>
        <source>act_multiRotate</source>
        <translation>多页旋转...</translation>
    </message>
    <message>
        <source>act_autoCrop</source>
        <translation>裁切/纠偏/去黑边...</translation>
    </message>
    <message>
        <source>act_imageEdit</source>
        <translation>图像编辑...</translation>
    </message>
    <message>
        <source>act_signIn</source>
        <translation>登录...</translation>
    </message>
    <message>
        <source>act_passwordChange</source>
        <translation>修改密码...</translation>
    </message>
    <message>
        <source>act_signOut</source>
        <translation>注销</translation>
    </message>
    <message>
        <source>act_log</source>
        <translation>日志管理...</translation>
    </message>
    <message>
        <source>act_device_log</source>
        <translation>导出设备日志...</translation>
    </message>
    <message>
        <source>act_driver_log</source>
        <translation>导出驱动日志...</translation>
    </message>
    <message>
        <source>act_clrCache</source>
        <translation>缓存设置...</translation>
    </message>
    <message>
        <source>act_consume</source>
        <translation>耗材状态...</translation>
    </message>
    <message>
        <source>act_clearRoller</source>
        <translation>清除滚轮计数</translation>
    </message>
    <message>
        <source>act_feedback</source>
        <translation>意见与反馈...</translation>
    </message>
    <message>
        <source>actionact_update</source>
        <translation>检查更新...</translation>
    </message>
    <message>
        <source>act_help</source>
        <translation>帮助</translation>
    </message>
    <message>
        <source>act_about</source>
        <translation>关于...</translation>
    </message>
    <message>
        <source>OrvoScan</source>
        <translation>奥沃扫描软件</translation>
    </message>
    <message>
        <source>Please go to 'Menu Bar -&gt;Scan' to select a device</source>
        <translation>请前往“菜单栏-&gt;扫描”选择设备</translation>
    </message>
    <message>
        <source>auto save</source>
        <translation>自动保存</translation>
    </message>
    <message>
        <source>when switching pictures, save the edited pictures directly without reminding</source>
        <translation>切换图片时，直接保存已编辑的图片，不再提醒</translation>
    </message>
    <message>
        <source>Grid</source>
        <translation>多列显示</translation>
    </message>
    <message>
        <source>Move To...</source>
        <translation>移动到...</translation>
    </message>
    <message>
        <source>Insert files</source>
        <translation>插入文件</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>警告</translation>
    </message>
    <message>
        <source>Device is Running!
Please finish scanning first.</source>
        <translation>设备正在运行！
请先完成扫描。</translation>
    </message>
    <message>
        <source>Question</source>
        <translation>询问</translation>
    </message>
    <message>
        <source>There are pictures that have not been saved.
Are you sure to close?</source>
        <translation>有图片尚未保存。
确定要关闭吗？</translation>
    </message>
    <message>
        <source>tips</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>Are you sure to close?</source>
        <translation>确定要关闭吗？</translation>
    </message>
    <message>
        <source>toolBar displayed</source>
        <translation>工具栏已显示</translation>
    </message>
    <message>
        <source>toolBar hidden</source>
        <translation>工具栏已隐藏</translation>
    </message>
    <message>
        <source>statusBar displayed</source>
        <translation>状态栏已显示</translation>
    </message>
    <message>
        <source>statusBar hidden</source>
        <translation>状态栏已隐藏</translation>
    </message>
    <message>
        <source>thumbnailBar enabled</source>
        <translation>缩略图栏已显示</translation>
    </message>
    <message>
        <source>thumbnailBar hidden</source>
        <translation>缩略图栏已隐藏</translation>
    </message>
    <message>
        <source>colorInfo enabled</source>
        <translation>颜色信息已开启</translation>
    </message>
    <message>
        <source>colorInfo disenabled</source>
        <translation>颜色信息已关闭</translation>
    </message>
    <message>
        <source>enabling automatic saving</source>
        <translation>已开启自动保存</translation>
    </message>
    <message>
        <source>cancel auto save</source>
        <translation>已取消自动保存</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>错误</translation>
    </message>
    <message>
        <source>Document missing! It would be deleted or renamed.</source>
        <translation>文档缺失！它可能已被删除或重命名。</translation>
    </message>
    <message>
        <source>About</source>
        <translation>关于</translation>
    </message>
    <message>
        <source>Orvo scanning software</source>
        <translation>奥沃扫描软件</translation>
    </message>
    <message>
        <source>Version: %1</source>
        <translation>版本：%1</translation>
    </message>
    <message>
        <source>A document scanner for Linux desktops.</source>
        <translation>适用于 Linux 桌面的文档扫描软件。</translation>
    </message>
    <message>
        <source>Copyright (C) Orvo. Licensed under the GNU GPL, version 3 or later.</source>
        <translation>版权所有 (C) Orvo。依据 GNU GPL 第 3 版或更高版本授权。</translation>
    </message>
    <message>
        <source>Out of memory</source>
        <translation>内存不足</translation>
    </message>
    <message>
        <source>Insufficient access rights</source>
        <translation>访问权限不足</translation>
    </message>
    <message>
        <source>File does not exist</source>
        <translation>文件不存在</translation>
    </message>
    <message>
        <source>Failed to load dynamic library</source>
        <translation>加载动态库失败</translation>
    </message>
    <message>
        <source>File data error</source>
        <translation>文件数据错误</translation>
    </message>
    <message>
        <source>Image format processing error</source>
        <translation>图像格式处理错误</translation>
    </message>
    <message>
        <source>Image processing failed</source>
        <translation>图像处理失败</translation>
    </message>
    <message>
        <source>Ocr init failed</source>
        <translation>OCR 初始化失败</translation>
    </message>
    <message>
        <source>Ocr failed</source>
        <translation>OCR 识别失败</translation>
    </message>
    <message>
        <source>Failed</source>
        <translation>失败</translation>
    </message>
    <message>
        <source>save image doc failed: </source>
        <translation>保存图像文档失败：</translation>
    </message>
    <message>
        <source>find savePath in thumbnail</source>
        <translation>保存路径已在缩略图列表中，请选择其他位置</translation>
    </message>
    <message>
        <source>save succeed</source>
        <translation>保存成功</translation>
    </message>
    <message>
        <source>Automatically save the edited the edited iamge when switching pictures. To cancel, uncheck the menu item: image-&gt; automatically save</source>
        <translation>切换图片时已自动保存编辑过的图像。如需取消，请取消勾选菜单项：文件 -&gt; 自动保存</translation>
    </message>
    <message>
        <source>file lost, remove it?</source>
        <translation>文件已丢失，是否移除？</translation>
    </message>
    <message>
        <source>Open images</source>
        <translation>打开图像</translation>
    </message>
    <message>
        <source>Insert images</source>
        <translation>插入图像</translation>
    </message>
    <message>
        <source>modified, save it?</source>
        <translation>图像已修改，是否保存？</translation>
    </message>
    <message>
        <source>Are you sure to delete selected file?</source>
        <translation>确定要删除所选文件吗？</translation>
    </message>
    <message>
        <source>File name</source>
        <translation>文件名</translation>
    </message>
    <message>
        <source>File path</source>
        <translation>文件路径</translation>
    </message>
    <message>
        <source>File size</source>
        <translation>文件大小</translation>
    </message>
    <message>
        <source>Creation date/time</source>
        <translation>创建时间</translation>
    </message>
    <message>
        <source>Modified date/time</source>
        <translation>修改时间</translation>
    </message>
    <message>
        <source>Accessed date/time</source>
        <translation>访问时间</translation>
    </message>
    <message>
        <source>Not supported</source>
        <translation>不支持</translation>
    </message>
    <message>
        <source>Format</source>
        <translation>格式</translation>
    </message>
    <message>
        <source>Width</source>
        <translation>宽度</translation>
    </message>
    <message>
        <source>Height</source>
        <translation>高度</translation>
    </message>
    <message>
        <source>depth</source>
        <translation>位深</translation>
    </message>
    <message>
        <source>Color model</source>
        <translation>颜色模式</translation>
    </message>
    <message>
        <source>DPI</source>
        <translation>分辨率（DPI）</translation>
    </message>
    <message>
        <source>Print size</source>
        <translation>打印尺寸</translation>
    </message>
    <message>
        <source>Frame</source>
        <translation>帧</translation>
    </message>
    <message>
        <source>Device %1 is open</source>
        <translation>设备 %1 已打开</translation>
    </message>
    <message>
        <source>Prompt</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>Device is offline</source>
        <translation>设备已离线</translation>
    </message>
    <message>
        <source>Open failed</source>
        <translation>打开失败</translation>
    </message>
    <message>
        <source>The Device has reached roller life</source>
        <translation>设备滚轮已达到使用寿命</translation>
    </message>
    <message>
        <source>cache path folder limit:%1</source>
        <translation>无法写入缓存文件夹：%1</translation>
    </message>
    <message>
        <source>aquireinto folder limit:%1</source>
        <translation>无法写入扫描目标文件夹：%1</translation>
    </message>
    <message>
        <source>error</source>
        <translation>错误</translation>
    </message>
    <message>
        <source>Detected that there is less than 1GB of disk space. Do you want to continue?</source>
        <translation>检测到磁盘剩余空间不足 1GB，是否继续？</translation>
    </message>
    <message>
        <source>Already exist images in image list.
Do you want to clear?</source>
        <translation>图像列表中已有图像。
是否清空？</translation>
    </message>
    <message>
        <source>Clear, then start scan</source>
        <translation>清空后开始扫描</translation>
    </message>
    <message>
        <source>Do NOT clear, then start scan</source>
        <translation>不清空，开始扫描</translation>
    </message>
    <message>
        <source>cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>%1 scanned page(s) could not be written to the folder %2: %3
The scan was stopped; the pages in the list are kept.</source>
        <translation>%1 个扫描页面无法写入文件夹 %2：%3
扫描已停止；列表中的页面已保留。</translation>
    </message>
    <message>
        <source>Scanning stopped: %1</source>
        <translation>扫描已停止：%1</translation>
    </message>
    <message>
        <source>This scan is complete. Do you want to continue scanning?</source>
        <translation>本次扫描已完成，是否继续扫描？</translation>
    </message>
</context>
<context>
    <name>SaveFormat</name>
    <message>
        <source>JPG - JPEG / JFIF(*.jpg)</source>
        <translation>JPG - JPEG / JFIF(*.jpg)</translation>
    </message>
    <message>
        <source>BMP - Windows Bitmap(*.bmp)</source>
        <translation>BMP - Windows 位图(*.bmp)</translation>
    </message>
    <message>
        <source>PNG - Portable Network Graphics(*.png)</source>
        <translation>PNG - 便携式网络图形(*.png)</translation>
    </message>
    <message>
        <source>PPM - Portable PixMap(*.ppm)</source>
        <translation>PPM - 便携式像素图(*.ppm)</translation>
    </message>
    <message>
        <source>PGM - Portable GreyMap(*.pgm)</source>
        <translation>PGM - 便携式灰度图(*.pgm)</translation>
    </message>
    <message>
        <source>PBM - Portable BitMap(*.pbm)</source>
        <translation>PBM - 便携式位图(*.pbm)</translation>
    </message>
    <message>
        <source>TIF - TIFF Revision 6(*.tif)</source>
        <translation>TIF - TIFF 第 6 版(*.tif)</translation>
    </message>
    <message>
        <source>PDF - Portable Document Format(*.pdf)</source>
        <translation>PDF - 便携式文档格式(*.pdf)</translation>
    </message>
    <message>
        <source>OFD - Open Fixed-layout Document(*.ofd)</source>
        <translation>OFD - 开放版式文档(*.ofd)</translation>
    </message>
    <message>
        <source>GIF - Graphics Interchange Format(*.gif)</source>
        <translation>GIF - 图形交换格式(*.gif)</translation>
    </message>
</context>
<context>
    <name>Widget_StatusBar</name>
    <message>
        <source>page</source>
        <translation>页码</translation>
    </message>
    <message>
        <source>size</source>
        <translation>尺寸</translation>
    </message>
    <message>
        <source>mousePos</source>
        <translation>鼠标位置</translation>
    </message>
    <message>
        <source>zoom</source>
        <translation>缩放</translation>
    </message>
</context>
<context>
    <name>KxSane</name>
    <message>
        <source>Scanner Settings</source>
        <translation>扫描仪设置</translation>
    </message>
    <message>
        <source>Image size: %1 pixels wide, height not known before the scan</source>
        <translation>图像尺寸：宽 %1 像素，高度在扫描前未知</translation>
    </message>
    <message>
        <source>Image size: %1 × %2 pixels</source>
        <translation>图像尺寸：%1 × %2 像素</translation>
    </message>
    <message>
        <source>Maximum (%1 × %2 mm)</source>
        <translation>最大 (%1 × %2 毫米)</translation>
    </message>
    <message>
        <source>Custom</source>
        <translation>自定义</translation>
    </message>
    <message>
        <source>Page size:</source>
        <translation>纸张尺寸：</translation>
    </message>
    <message>
        <source>Scan settings</source>
        <translation>扫描设置</translation>
    </message>
    <message>
        <source>Advanced settings</source>
        <translation>高级设置</translation>
    </message>
    <message>
        <source>Other</source>
        <translation>其他</translation>
    </message>
    <message>
        <source>Select Scanner</source>
        <translation>选择扫描仪</translation>
    </message>
    <message>
        <source>Choose the scanner to use:</source>
        <translation>请选择要使用的扫描仪：</translation>
    </message>
</context>
</TS>