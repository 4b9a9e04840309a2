<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>Dialog_SaveAs</name>
    <message>
        <source>The folder %1 does not exist.
Choose an existing folder, or type the name only.</source>
        <translation>文件夹 %1 不存在。
请选择一个已有的文件夹，或只输入文件名。</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>act_stopScan</source>
        <translation>停止扫描</translation>
    </message>
    <message>
        <source>Stopping the scan…</source>
        <translation>正在停止扫描…</translation>
    </message>
    <message>
        <source>Scanning…</source>
        <translation>正在扫描…</translation>
    </message>
    <message numerus="yes">
        <source>Scanning… %n page(s)</source>
        <translation>
            <numerusform>正在扫描… 已收到 %n 页</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Scan stopped; %n page(s) kept</source>
        <translation>
            <numerusform>扫描已停止，保留了 %n 页</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n scanned page(s) have not been saved. Close them anyway?</source>
        <translation>
            <numerusform>%n 个扫描页面尚未保存。仍要关闭吗？</numerusform>
        </translation>
    </message>
    <message>
        <source>This page cannot be shown.
%1</source>
        <translation>无法显示此页面。
%1</translation>
    </message>
    <message>
        <source>Cannot read %1: %2</source>
        <translation>无法读取 %1：%2</translation>
    </message>
    <message>
        <source>The files are moved to the trash.</source>
        <translation>文件将被移到回收站。</translation>
    </message>
    <message numerus="yes">
        <source>%n of them are scanned pages that have not been saved.</source>
        <translation>
            <numerusform>其中 %n 个是尚未保存的扫描页面。</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n file(s) cannot be moved to the trash. Delete them permanently?</source>
        <translation>
            <numerusform>%n 个文件无法移到回收站。要永久删除吗？</numerusform>
        </translation>
    </message>
</context>
</TS>
