<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>Dialog_AquireInto</name>
    <message>
        <source>Batch scanning</source>
        <translation>批量扫描</translation>
    </message>
    <message>
        <source>configuration scheme management</source>
        <translation>配置方案管理</translation>
    </message>
    <message>
        <source>existing configuration scheme</source>
        <translation>已有配置方案</translation>
    </message>
    <message>
        <source>found scheme</source>
        <translation>新建方案</translation>
    </message>
    <message>
        <source>change name</source>
        <translation>修改名称</translation>
    </message>
    <message>
        <source>delete</source>
        <translation>删除</translation>
    </message>
    <message>
        <source>delete all configurations</source>
        <translation>删除所有配置</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>保存</translation>
    </message>
    <message>
        <source>Restore Defaults</source>
        <translation>恢复默认</translation>
    </message>
    <message>
        <source>Directory</source>
        <translation>目录</translation>
    </message>
    <message>
        <source>...</source>
        <translation>...</translation>
    </message>
    <message>
        <source>Use subfolder based on current date</source>
        <translation>按当前日期建子文件夹</translation>
    </message>
    <message>
        <source>Use subfolder based on blank pages</source>
        <translation>按空白页分批建子文件夹</translation>
    </message>
    <message>
        <source>Use subfolder based on image color type</source>
        <translation>按图像颜色类型建子文件夹</translation>
    </message>
    <message>
        <source>File name</source>
        <translation>文件名</translation>
    </message>
    <message>
        <source>File name index</source>
        <translation>文件名序号</translation>
    </message>
    <message>
        <source>Start index</source>
        <translation>起始序号</translation>
    </message>
    <message>
        <source>Digit(s)</source>
        <translation>位数</translation>
    </message>
    <message>
        <source>1</source>
        <translation>1</translation>
    </message>
    <message>
        <source>2</source>
        <translation>2</translation>
    </message>
    <message>
        <source>3</source>
        <translation>3</translation>
    </message>
    <message>
        <source>4</source>
        <translation>4</translation>
    </message>
    <message>
        <source>5</source>
        <translation>5</translation>
    </message>
    <message>
        <source>e.g. &apos;VaVeva001&apos;</source>
        <translation>例如：&apos;VaVeva001&apos;</translation>
    </message>
    <message>
        <source>Even and odd pages</source>
        <translation>奇偶页</translation>
    </message>
    <message>
        <source>Odd pages</source>
        <translation>奇数页</translation>
    </message>
    <message>
        <source>Even pages</source>
        <translation>偶数页</translation>
    </message>
    <message>
        <source>Format</source>
        <translation>格式</translation>
    </message>
    <message>
        <source>JPG - JPG / JFIF(*.jpg)</source>
        <translation>JPG - JPG / JFIF(*.jpg)</translation>
    </message>
    <message>
        <source>BMP - Windows Bitmap(*.bmp)</source>
        <translation>BMP - Windows Bitmap(*.bmp)</translation>
    </message>
    <message>
        <source>PNG - Portable Network Graphics(*.png)</source>
        <translation>PNG - Portable Network Graphics(*.png)</translation>
    </message>
    <message>
        <source>PPM - Portable Pixmap(*.ppm)</source>
        <translation>PPM - Portable Pixmap(*.ppm)</translation>
    </message>
    <message>
        <source>PGM - Portable Greymap(*.pgm)</source>
        <translation>PGM - Portable Greymap(*.pgm)</translation>
    </message>
    <message>
        <source>PBM - Portable Bitmap(*.pbm)</source>
        <translation>PBM - Portable Bitmap(*.pbm)</translation>
    </message>
    <message>
        <source>TIF - TIFF Revision 6(*.tif)</source>
        <translation>TIF - TIFF Revision 6(*.tif)</translation>
    </message>
    <message>
        <source>PDF - Portable Document Format(*.pdf)</source>
        <translation>PDF - Portable Document Format(*.pdf)</translation>
    </message>
    <message>
        <source>OFD - Open Fixed-layout Document(*.ofd)</source>
        <translation>OFD - Open Fixed-layout Document(*.ofd)</translation>
    </message>
    <message>
        <source>GIF - Graphics Interchange Format(*.gif)</source>
        <translation>GIF - Graphics Interchange Format(*.gif)</translation>
    </message>
    <message>
        <source>Compression option</source>
        <translation>压缩选项</translation>
    </message>
    <message>
        <source>Save as multipages (TIFF/PDF/OFD/GIF)</source>
        <translation>保存为多页文件 (TIFF/PDF/OFD/GIF)</translation>
    </message>
    <message>
        <source>所有页</source>
        <translation>所有页</translation>
    </message>
    <message>
        <source>用户自定义页数</source>
        <translation>用户自定义页数</translation>
    </message>
    <message>
        <source>Ok and Scan</source>
        <translation>确定并扫描</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>default scheme</source>
        <translation>默认方案</translation>
    </message>
    <message>
        <source>e.g. &apos;%1%2&apos;</source>
        <translation>例如：&apos;%1%2&apos;</translation>
    </message>
    <message>
        <source>tips</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>The configuration scheme already exists</source>
        <translation>该配置方案已存在</translation>
    </message>
    <message>
        <source>Browse directory</source>
        <translation>浏览目录</translation>
    </message>
</context>
<context>
    <name>Dialog_Input</name>
    <message>
        <source>configuration scheme name change</source>
        <translation>配置方案名称</translation>
    </message>
    <message>
        <source>输入：</source>
        <translation>输入：</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>tips</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>The content can not be empty</source>
        <translation>内容不能为空</translation>
    </message>
</context>
<context>
    <name>ScanSession</name>
    <message>
        <source>binary</source>
        <translation>binary</translation>
    </message>
    <message>
        <source>gray</source>
        <translation>gray</translation>
    </message>
    <message>
        <source>rgb</source>
        <translation>rgb</translation>
    </message>
</context>
</TS>
