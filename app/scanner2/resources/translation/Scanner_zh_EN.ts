<?xml version='1.0' encoding='utf-8'?>
<TS version="2.1" language="en">
<context>
    <name>DeviceUser</name>
    <message>
        <source>Prompt</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>Scanner not found!</source>
        <translation>No scanner was found.</translation>
    </message>
    <message>
        <source>Select log file path</source>
        <translation>Choose where to save the log</translation>
    </message>
</context>
<context>
    <name>Dialog_FullScreen</name>
    <message>
        <source>Full Screen</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Exit fullscreen</source>
        <translation>Exit full screen</translation>
    </message>
</context>
<context>
    <name>Dialog_ImageInfo</name>
    <message>
        <source>Image information</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>ok</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>File</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Image</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>None</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Mono</source>
        <translation>Black and white</translation>
    </message>
    <message>
        <source>Gray</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Color</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>Dialog_InsertIndex</name>
    <message>
        <source>Insert index selection</source>
        <translation>Insert position</translation>
    </message>
    <message>
        <source>Insert location</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Before first page</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Before current page</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>After current page</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>After last page</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>ok</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>cancel</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>Dialog_MoveTo</name>
    <message>
        <source>move to</source>
        <translation>Move to</translation>
    </message>
    <message>
        <source>target index: </source>
        <translation>Move to position: </translation>
    </message>
    <message>
        <source>OK</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>Dialog_OpenImageIndex</name>
    <message>
        <source>Open Page</source>
        <translation>Jump to</translation>
    </message>
    <message>
        <source>pageIndex:</source>
        <translation>Item number:</translation>
    </message>
    <message>
        <source>ok</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>cancel</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>Dialog_SaveAs</name>
    <message>
        <source>Save As</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Compression Option</source>
        <translation>Compression options</translation>
    </message>
    <message>
        <source>Use subfolder based on current date</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Save</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>%1 already exists.
Do you want to replace it?</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>Dialog_SaveMessageBox</name>
    <message>
        <source>Dialog</source>
        <translation>Save changes</translation>
    </message>
    <message>
        <source>modified, save it?</source>
        <translation>This page has been modified. Save it?</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>save, do not remind again</source>
        <translation>Save, and don't ask again</translation>
    </message>
    <message>
        <source>No</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>Dialog_WriteSettings</name>
    <message>
        <source>Write Settings</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Compression for black&amp;white picture</source>
        <translation>Compression for black-and-white pictures</translation>
    </message>
    <message>
        <source>None</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>LZW</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>CCITT G4</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Compression for color picture</source>
        <translation>Compression for colour and grey pictures</translation>
    </message>
    <message>
        <source>JPEG</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Quality</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Lowest</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Best</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>KxImgThumb</name>
    <message>
        <source>tips</source>
        <translation>Note</translation>
    </message>
    <message>
        <source>unsupported file format</source>
        <translation>This file format is not supported.</translation>
    </message>
    <message>
        <source>file have been loaded</source>
        <translation>This file is already in the list.</translation>
    </message>
    <message>
        <source>file have been loaded, do you want to move to end?</source>
        <translation>This file is already in the list. Move it to the end?</translation>
    </message>
    <message>
        <source>file have been loaded, do you want to move to specified location?</source>
        <translation>This file is already in the list. Move it to the chosen position?</translation>
    </message>
    <message>
        <source>some files have been loaded, do you want to move to end?</source>
        <translation>Some of these files are already in the list. Move them to the end?</translation>
    </message>
    <message>
        <source>some files have been loaded, do you want to move to specified location?</source>
        <translation>Some of these files are already in the list. Move them to the chosen position?</translation>
    </message>
    <message>
        <source>Question</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>menu_file</source>
        <translation>File</translation>
    </message>
    <message>
        <source>menu_scan</source>
        <translation>Scan</translation>
    </message>
    <message>
        <source>menu_view</source>
        <translation>View</translation>
    </message>
    <message>
        <source>menu_Auto_Image_Size</source>
        <translation>Automatic image size</translation>
    </message>
    <message>
        <source>menu_page</source>
        <translation>Page</translation>
    </message>
    <message>
        <source>menu_multiPages</source>
        <translation>Multiple pages</translation>
    </message>
    <message>
        <source>menu_image</source>
        <translation>Image</translation>
    </message>
    <message>
        <source>menu_Rotate</source>
        <translation>Rotate</translation>
    </message>
    <message>
        <source>menu_user</source>
        <translation>User</translation>
    </message>
    <message>
        <source>menu_info</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>toolBar</source>
        <translation>Tool bar</translation>
    </message>
    <message>
        <source>act_open</source>
        <translation>Open...</translation>
    </message>
    <message>
        <source>act_insert</source>
        <translation>Insert local file...</translation>
    </message>
    <message>
        <source>act_save</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>act_saveAs</source>
        <translation>Save as...</translation>
    </message>
    <message>
        <source>act_Export</source>
        <translation>Export...</translation>
    </message>
    <message>
        <source>act_autoSave</source>
        <translation>Auto save</translation>
    </message>
    <message>
        <source>act_deleteFile</source>
        <translation>Delete selected item</translation>
    </message>
    <message>
        <source>act_closeFile</source>
        <translation>Close selected item</translation>
    </message>
    <message>
        <source>act_closeAll</source>
        <translation>Close all items</translation>
    </message>
    <message>
        <source>act_imageInfo</source>
        <translation>Image information...</translation>
    </message>
    <message>
        <source>act_exit</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>act_selectDevice</source>
        <translation>Select device source...</translation>
    </message>
    <message>
        <source>act_scannerSettings</source>
        <translation>Scan settings</translation>
    </message>
    <message>
        <source>act_acquire</source>
        <translation>Scan</translation>
    </message>
    <message>
        <source>act_acquireSingle</source>
        <translation>Scan single page</translation>
    </message>
    <message>
        <source>act_acquireInto</source>
        <translation>Scan to...</translation>
    </message>
    <message>
        <source>act_insertFromScanner</source>
        <translation>Insert from scan...</translation>
    </message>
    <message>
        <source>act_fullscreen</source>
        <translation>Full screen</translation>
    </message>
    <message>
        <source>act_fitWindowSize</source>
        <translation>Fit to window</translation>
    </message>
    <message>
        <source>act_fitWindowWidth</source>
        <translation>Fit to width</translation>
    </message>
    <message>
        <source>act_realSize</source>
        <translation>Real size</translation>
    </message>
    <message>
        <source>act_zoomIn</source>
        <translation>Zoom in</translation>
    </message>
    <message>
        <source>act_zoomOut</source>
        <translation>Zoom out</translation>
    </message>
    <message>
        <source>act_toolBar</source>
        <translation>Tool bar</translation>
    </message>
    <message>
        <source>act_statusBar</source>
        <translation>Status bar</translation>
    </message>
    <message>
        <source>act_thumbnailBar</source>
        <translation>Thumbnail bar</translation>
    </message>
    <message>
        <source>act_colorInfo</source>
        <translation>Color information</translation>
    </message>
    <message>
        <source>act_previous</source>
        <translation>Previous</translation>
    </message>
    <message>
        <source>act_next</source>
        <translation>Next</translation>
    </message>
    <message>
        <source>act_first</source>
        <translation>First</translation>
    </message>
    <message>
        <source>act_last</source>
        <translation>Last</translation>
    </message>
    <message>
        <source>act_openPageNum</source>
        <translation>Jump to...</translation>
    </message>
    <message>
        <source>act_previousPage</source>
        <translation>Previous page</translation>
    </message>
    <message>
        <source>act_nextPage</source>
        <translation>Next page</translation>
    </message>
    <message>
        <source>act_firstPage</source>
        <translation>First page</translation>
    </message>
    <message>
        <source>act_lastPage</source>
        <translation>Last page</translation>
    </message>
    <message>
        <source>act_sortPages</source>
        <translation>Book sorting</translation>
    </message>
    <message>
        <source>act_adjust</source>
        <translation>Brightness/ contrast/ gamma...</translation>
    </message>
    <message>
        <source>act_90Left</source>
        <translation>Rotate 90 degrees left</translation>
    </message>
    <message>
        <source>act_90Right</source>
        <translation>Rotate 90 degrees right</translation>
    </message>
    <message>
        <source>act_180</source>
        <translation>Rotate 180 degrees</translation>
    </message>
    <message>
        <source>act_multiRotate</source>
        <translation>Rotate multiple pages...</translation>
    </message>
    <message>
        <source>act_autoCrop</source>
        <translation>Crop/ Deskew/ Remove black box...</translation>
    </message>
    <message>
        <source>act_imageEdit</source>
        <translation>Image edit...</translation>
    </message>
    <message>
        <source>act_signIn</source>
        <translation>Login...</translation>
    </message>
    <message>
        <source>act_passwordChange</source>
        <translation>Change password...</translation>
    </message>
    <message>
        <source>act_signOut</source>
        <translation>Logout</translation>
    </message>
    <message>
        <source>act_log</source>
        <translation>Log management...</translation>
    </message>
    <message>
        <source>act_device_log</source>
        <translation>Export device log...</translation>
    </message>
    <message>
        <source>act_driver_log</source>
        <translation>Export driver log...</translation>
    </message>
    <message>
        <source>act_clrCache</source>
        <translation>Cache settings...</translation>
    </message>
    <message>
        <source>act_consume</source>
        <translation>Consumable status...</translation>
    </message>
    <message>
        <source>act_clearRoller</source>
        <translation>Clear roller count</translation>
    </message>
    <message>
        <source>act_feedback</source>
        <translation>Opinions and feedback...</translation>
    </message>
    <message>
        <source>actionact_update</source>
        <translation>Check for updates...</translation>
    </message>
    <message>
        <source>act_help</source>
        <translation>Help</translation>
    </message>
    <message>
        <source>act_about</source>
        <translation>About...</translation>
    </message>
    <message>
        <source>OrvoScan</source>
        <translation>Orvo scanning software</translation>
    </message>
    <message>
        <source>Please go to 'Menu Bar -&gt;Scan' to select a device</source>
        <translation>No scanner open: choose one with Scan &gt; Select device source...</translation>
    </message>
    <message>
        <source>auto save</source>
        <translation>Auto save</translation>
    </message>
    <message>
        <source>when switching pictures, save the edited pictures directly without reminding</source>
        <translation>When you move to another page, save the edited page without asking</translation>
    </message>
    <message>
        <source>Grid</source>
        <translation>Multi-column display</translation>
    </message>
    <message>
        <source>Move To...</source>
        <translation>Move to...</translation>
    </message>
    <message>
        <source>Insert files</source>
        <translation>Insert file</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Device is Running!
Please finish scanning first.</source>
        <translation>A scan is running.
Please stop it or let it finish first.</translation>
    </message>
    <message>
        <source>Question</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>There are pictures that have not been saved.
Are you sure to close?</source>
        <translation>Some pages have not been saved.
Quit anyway?</translation>
    </message>
    <message>
        <source>tips</source>
        <translation>Note</translation>
    </message>
    <message>
        <source>Are you sure to close?</source>
        <translation>Do you want to quit?</translation>
    </message>
    <message>
        <source>toolBar displayed</source>
        <translation>Tool bar shown</translation>
    </message>
    <message>
        <source>toolBar hidden</source>
        <translation>Tool bar hidden</translation>
    </message>
    <message>
        <source>statusBar displayed</source>
        <translation>Status bar shown</translation>
    </message>
    <message>
        <source>statusBar hidden</source>
        <translation>Status bar hidden</translation>
    </message>
    <message>
        <source>thumbnailBar enabled</source>
        <translation>Thumbnail bar shown</translation>
    </message>
    <message>
        <source>thumbnailBar hidden</source>
        <translation>Thumbnail bar hidden</translation>
    </message>
    <message>
        <source>colorInfo enabled</source>
        <translation>Colour information on</translation>
    </message>
    <message>
        <source>colorInfo disenabled</source>
        <translation>Colour information off</translation>
    </message>
    <message>
        <source>enabling automatic saving</source>
        <translation>Auto save on</translation>
    </message>
    <message>
        <source>cancel auto save</source>
        <translation>Auto save off</translation>
    </message>
    <message>
        <source>Error</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Document missing! It would be deleted or renamed.</source>
        <translation>The manual is missing. It may have been deleted or renamed.</translation>
    </message>
    <message>
        <source>About</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Orvo scanning software</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Version: %1</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>A document scanner for Linux desktops.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Copyright (C) Orvo. Licensed under the GNU GPL, version 3 or later.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Out of memory</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Insufficient access rights</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>File does not exist</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Failed to load dynamic library</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>File data error</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Image format processing error</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Image processing failed</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Ocr init failed</source>
        <translation>Text recognition could not start</translation>
    </message>
    <message>
        <source>Ocr failed</source>
        <translation>Text recognition failed</translation>
    </message>
    <message>
        <source>Failed</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>save image doc failed: </source>
        <translation>Saving failed: </translation>
    </message>
    <message>
        <source>find savePath in thumbnail</source>
        <translation>That file is open in the list. Please choose another name.</translation>
    </message>
    <message>
        <source>save succeed</source>
        <translation>Saved.</translation>
    </message>
    <message>
        <source>Automatically save the edited the edited iamge when switching pictures. To cancel, uncheck the menu item: image-&gt; automatically save</source>
        <translation>The edited page was saved automatically. To stop this, uncheck File &gt; Auto save.</translation>
    </message>
    <message>
        <source>file lost, remove it?</source>
        <translation>This file no longer exists. Remove it from the list?</translation>
    </message>
    <message>
        <source>Open images</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Insert images</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>modified, save it?</source>
        <translation>This page has been modified. Save it?</translation>
    </message>
    <message>
        <source>Are you sure to delete selected file?</source>
        <translation>Delete the selected files?</translation>
    </message>
    <message>
        <source>File name</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>File path</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>File size</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Creation date/time</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Modified date/time</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Accessed date/time</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Not supported</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Format</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Width</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Height</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>depth</source>
        <translation>Depth</translation>
    </message>
    <message>
        <source>Color model</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>DPI</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Print size</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Frame</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Device %1 is open</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Prompt</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>Device is offline</source>
        <translation>The scanner is offline.</translation>
    </message>
    <message>
        <source>Open failed</source>
        <translation>The scanner could not be opened.</translation>
    </message>
    <message>
        <source>The Device has reached roller life</source>
        <translation>The scanner's feed roller has reached the end of its rated life.</translation>
    </message>
    <message>
        <source>cache path folder limit:%1</source>
        <translation>Cannot write to the page cache folder %1</translation>
    </message>
    <message>
        <source>aquireinto folder limit:%1</source>
        <translation>Cannot write to the scan folder %1</translation>
    </message>
    <message>
        <source>error</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>Detected that there is less than 1GB of disk space. Do you want to continue?</source>
        <translation>Less than 1 GB of disk space is left. Continue anyway?</translation>
    </message>
    <message>
        <source>Already exist images in image list.
Do you want to clear?</source>
        <translation>The list already holds images.
Do you want to clear it first?</translation>
    </message>
    <message>
        <source>Clear, then start scan</source>
        <translation>Clear the list and scan</translation>
    </message>
    <message>
        <source>Do NOT clear, then start scan</source>
        <translation>Keep the list and scan</translation>
    </message>
    <message>
        <source>cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>%1 scanned page(s) could not be written to the folder %2: %3
The scan was stopped; the pages in the list are kept.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Scanning stopped: %1</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>This scan is complete. Do you want to continue scanning?</source>
        <translation>The scan is complete. Scan more pages?</translation>
    </message>
</context>
<context>
    <name>SaveFormat</name>
    <message>
        <source>JPG - JPEG / JFIF(*.jpg)</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>BMP - Windows Bitmap(*.bmp)</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>PNG - Portable Network Graphics(*.png)</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>PPM - Portable PixMap(*.ppm)</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>PGM - Portable GreyMap(*.pgm)</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>PBM - Portable BitMap(*.pbm)</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>TIF - TIFF Revision 6(*.tif)</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>PDF - Portable Document Format(*.pdf)</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>OFD - Open Fixed-layout Document(*.ofd)</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>GIF - Graphics Interchange Format(*.gif)</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>Widget_StatusBar</name>
    <message>
        <source>page</source>
        <translation>Page</translation>
    </message>
    <message>
        <source>size</source>
        <translation>Size</translation>
    </message>
    <message>
        <source>mousePos</source>
        <translation>Position</translation>
    </message>
    <message>
        <source>zoom</source>
        <translation>Zoom</translation>
    </message>
</context>
<context>
    <name>KxSane</name>
    <message>
        <source>Scanner Settings</source>
        <translation>Scanner Settings</translation>
    </message>
    <message>
        <source>Image size: %1 pixels wide, height not known before the scan</source>
        <translation>Image size: %1 pixels wide, height not known before the scan</translation>
    </message>
    <message>
        <source>Image size: %1 × %2 pixels</source>
        <translation>Image size: %1 × %2 pixels</translation>
    </message>
    <message>
        <source>Maximum (%1 × %2 mm)</source>
        <translation>Maximum (%1 × %2 mm)</translation>
    </message>
    <message>
        <source>Custom</source>
        <translation>Custom</translation>
    </message>
    <message>
        <source>Page size:</source>
        <translation>Page size:</translation>
    </message>
    <message>
        <source>Scan settings</source>
        <translation>Scan settings</translation>
    </message>
    <message>
        <source>Advanced settings</source>
        <translation>Advanced settings</translation>
    </message>
    <message>
        <source>Other</source>
        <translation>Other</translation>
    </message>
    <message>
        <source>Select Scanner</source>
        <translation>Select Scanner</translation>
    </message>
    <message>
        <source>Choose the scanner to use:</source>
        <translation>Choose the scanner to use:</translation>
    </message>
</context>
</TS>