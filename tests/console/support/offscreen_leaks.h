#pragma once

// What the leak checker of a sanitized build must not blame the console's tests for: Qt's offscreen
// platform never deletes its screen, and the images and textures that Qt Quick made for its windows
// stay reachable only from that screen. Qt is built without frame pointers, so the fast unwinder sees
// only the first frame or two of those allocations; the patterns match there. (Leaks of our own
// objects are reported still: each has a root allocated by our code or by the QML engine.)
// tests/e2e/offscreen-leaks.supp says the same for the console program itself.
//
// Include this in the source file that holds a test program's main(), and nowhere else.

extern "C" const char* __lsan_default_suppressions() {
    return "leak:libqoffscreen.so\n"
           "leak:QImageData::create\n"
           "leak:QPlatformIntegration::createPlatformPixmap\n"
           "leak:QtSharedPointer::ExternalRefCountData::getAndRef\n"
           "leak:libQt5Quick.so\n";
}
extern "C" const char* __lsan_default_options() {
    return "print_suppressions=0";
}
