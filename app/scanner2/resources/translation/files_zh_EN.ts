<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>MainWindow</name>
    <message>
        <location filename="../../mainwindow/mainwindow_admin.cpp" line="152"/>
        <source>Not enough disk space</source>
        <translation>Not enough disk space</translation>
    </message>
    <message>
        <location filename="../../mainwindow/mainwindow_admin.cpp" line="154"/>
        <source>Image too large</source>
        <translation>Image too large</translation>
    </message>
</context>
</TS>
