<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>Dialog_SaveAs</name>
    <message>
        <source>The folder %1 does not exist.
Choose an existing folder, or type the name only.</source>
        <translation>The folder %1 does not exist.
Choose an existing folder, or type the name only.</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>act_stopScan</source>
        <translation>Stop scan</translation>
    </message>
    <message>
        <source>Stopping the scan…</source>
        <translation>Stopping the scan…</translation>
    </message>
    <message>
        <source>Scanning…</source>
        <translation>Scanning…</translation>
    </message>
    <message numerus="yes">
        <source>Scanning… %n page(s)</source>
        <translation>
            <numerusform>Scanning… %n page</numerusform>
            <numerusform>Scanning… %n pages</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Scan stopped; %n page(s) kept</source>
        <translation>
            <numerusform>Scan stopped; %n page kept</numerusform>
            <numerusform>Scan stopped; %n pages kept</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n scanned page(s) have not been saved. Close them anyway?</source>
        <translation>
            <numerusform>%n scanned page has not been saved. Close it anyway?</numerusform>
            <numerusform>%n scanned pages have not been saved. Close them anyway?</numerusform>
        </translation>
    </message>
    <message>
        <source>This page cannot be shown.
%1</source>
        <translation>This page cannot be shown.
%1</translation>
    </message>
    <message>
        <source>Cannot read %1: %2</source>
        <translation>Cannot read %1: %2</translation>
    </message>
    <message>
        <source>The files are moved to the trash.</source>
        <translation>The files are moved to the trash.</translation>
    </message>
    <message numerus="yes">
        <source>%n of them are scanned pages that have not been saved.</source>
        <translation>
            <numerusform>%n of them is a scanned page that has not been saved.</numerusform>
            <numerusform>%n of them are scanned pages that have not been saved.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n file(s) cannot be moved to the trash. Delete them permanently?</source>
        <translation>
            <numerusform>%n file cannot be moved to the trash. Delete it permanently?</numerusform>
            <numerusform>%n files cannot be moved to the trash. Delete them permanently?</numerusform>
        </translation>
    </message>
</context>
</TS>
