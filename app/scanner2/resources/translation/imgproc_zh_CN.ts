<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>Widget_Imgproc_Base</name>
    <message>
        <source>Brightness</source>
        <translation>亮度</translation>
    </message>
    <message>
        <source>Contrast</source>
        <translation>对比度</translation>
    </message>
    <message>
        <source>Gamma correction</source>
        <translation>伽马校正</translation>
    </message>
</context>
<context>
    <name>Widget_Imgproc_SideBar</name>
    <message>
        <source>Enhance Text</source>
        <translation>文字增强</translation>
    </message>
    <message>
        <source>Restore defaults</source>
        <translation>恢复默认</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
</context>
<context>
    <name>Dialog_ImgProc_Adjust</name>
    <message>
        <source>Adjust</source>
        <translation>调整</translation>
    </message>
    <message>
        <source>Show preview</source>
        <translation>显示预览</translation>
    </message>
    <message>
        <source>Before</source>
        <translation>调整前</translation>
    </message>
    <message>
        <source>After</source>
        <translation>调整后</translation>
    </message>
    <message>
        <source>Apply to image</source>
        <translation>应用到图像</translation>
    </message>
    <message>
        <source>ok</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>restore default</source>
        <translation>恢复默认</translation>
    </message>
</context>
<context>
    <name>Dialog_ImgProc_AutoCrop</name>
    <message>
        <source>Image crop</source>
        <translation>图像裁剪</translation>
    </message>
    <message>
        <source>Auto crop</source>
        <translation>自动裁剪</translation>
    </message>
    <message>
        <source>Auto correct skew</source>
        <translation>自动纠偏</translation>
    </message>
    <message>
        <source>Fill black frame type</source>
        <translation>填充黑边方式</translation>
    </message>
    <message>
        <source>Convex polygon</source>
        <translation>凸多边形</translation>
    </message>
    <message>
        <source>Concave polygon</source>
        <translation>凹多边形</translation>
    </message>
    <message>
        <source>Auto Color</source>
        <translation>自动颜色</translation>
    </message>
    <message>
        <source>Default Color</source>
        <translation>默认颜色</translation>
    </message>
    <message>
        <source>Advanced parameters</source>
        <translation>高级参数</translation>
    </message>
    <message>
        <source>Threshold</source>
        <translation>阈值</translation>
    </message>
    <message>
        <source>Anti background noise</source>
        <translation>抗背景噪声</translation>
    </message>
    <message>
        <source>Edge indent</source>
        <translation>边缘缩进</translation>
    </message>
    <message>
        <source>ok</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>restore default</source>
        <translation>恢复默认</translation>
    </message>
</context>
</TS>
