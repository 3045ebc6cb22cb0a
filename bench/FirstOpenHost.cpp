// A minimal LV2 host that measures one thing: a plug-in's first window in a fresh process. It
// instantiates the plug-in, then its X11 UI inside a window of its own, and drives the UI's idle
// callback until the UI has painted its window. Prints the CPU time of the whole process (every
// thread, and the child processes it waited for) and the wall time of both steps. Under
// callgrind each step is dumped on its own ("instantiate", "open"), so bench/first_open.sh can
// read instructions too.
// Not linked with the framework: the host must not bring a second copy of it into the process.
//   first_open_host PLUGIN_URI        (LV2_PATH says where the bundles are)

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/options/options.h>
#include <lv2/parameters/parameters.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>
#include <lv2/worker/worker.h>
#include <valgrind/callgrind.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dlfcn.h>
#include <sys/resource.h>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
constexpr unsigned long unpainted = 0xff00ff; // the host window's magenta, which no UI paints
constexpr double timeoutSeconds = 30.0;

/** The process's CPU time, every thread, and that of the child processes it has waited for (the
    framework runs a desktop-settings query or two when it finds no XSETTINGS on the display). */
double cpuSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_PROCESS_CPUTIME_ID, &t);
    rusage children {};
    getrusage (RUSAGE_CHILDREN, &children);
    const auto seconds = [] (timeval v) { return (double) v.tv_sec + (double) v.tv_usec * 1.0e-6; };
    return (double) t.tv_sec + (double) t.tv_nsec * 1.0e-9 + seconds (children.ru_utime) + seconds (children.ru_stime);
}

double wallSeconds()
{
    return std::chrono::duration<double> (std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct UridMap
{
    std::vector<std::string> uris;

    static LV2_URID map (LV2_URID_Map_Handle handle, const char* uri)
    {
        auto& self = *static_cast<UridMap*> (handle);
        for (size_t i = 0; i < self.uris.size(); ++i)
            if (self.uris[i] == uri)
                return (LV2_URID) (i + 1);

        self.uris.emplace_back (uri);
        return (LV2_URID) self.uris.size();
    }
};

struct HostWindow
{
    Display* display = nullptr;
    Window window = 0;
    int width = 800, height = 800;

    static int resize (LV2UI_Feature_Handle handle, int w, int h)
    {
        auto& self = *static_cast<HostWindow*> (handle);
        self.width = w;
        self.height = h;
        XResizeWindow (self.display, self.window, (unsigned) w, (unsigned) h);
        return 0;
    }

    /** The UI's child window, once it has one. */
    Window child() const
    {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        Window found = 0;
        if (XQueryTree (display, window, &root, &parent, &children, &count) != 0 && count > 0)
            found = children[count - 1];
        if (children != nullptr)
            XFree (children);
        return found;
    }

    /** True once the middle row and the middle column of the UI's window are painted: every UI
        here paints its whole window at once, over the host's magenta. */
    bool uiHasPainted() const
    {
        const auto ui = child();
        XWindowAttributes attributes {};
        if (ui == 0 || XGetWindowAttributes (display, ui, &attributes) == 0 || attributes.map_state != IsViewable
            || attributes.width < 8 || attributes.height < 8)
            return false;

        const auto paintedShare = [&] (int x, int y, int w, int h) {
            XImage* image = XGetImage (display, window, attributes.x + x, attributes.y + y, (unsigned) w, (unsigned) h, AllPlanes, ZPixmap);
            if (image == nullptr)
                return 0.0;
            int painted = 0;
            for (int j = 0; j < h; ++j)
                for (int i = 0; i < w; ++i)
                    painted += (XGetPixel (image, i, j) & 0xffffff) != unpainted ? 1 : 0;
            XDestroyImage (image);
            return (double) painted / (double) (w * h);
        };

        return paintedShare (0, attributes.height / 2, attributes.width, 1) > 0.99
               && paintedShare (attributes.width / 2, 0, 1, attributes.height) > 0.99;
    }
};

int fail (const char* what)
{
    std::fprintf (stderr, "first_open_host: %s\n", what);
    return 1;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
        return fail ("usage: first_open_host PLUGIN_URI");

    XInitThreads();
    // As hosts do: a plug-in's stray X request (its framework asks for atoms it may not get)
    // must not end the process through Xlib's default handler.
    XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });
    HostWindow host;
    host.display = XOpenDisplay (nullptr);
    if (host.display == nullptr)
        return fail ("no display");

    const auto screen = DefaultScreen (host.display);
    host.window = XCreateSimpleWindow (host.display, RootWindow (host.display, screen), 0, 0, (unsigned) host.width,
                                       (unsigned) host.height, 0, 0, unpainted);
    XSelectInput (host.display, host.window, StructureNotifyMask);
    XMapWindow (host.display, host.window);
    for (XEvent event; XNextEvent (host.display, &event) == 0 && event.type != MapNotify;)
    {
    }

    // Everything up to here is the host's, not the plug-in's.
    LilvWorld* world = lilv_world_new();
    lilv_world_load_all (world);
    LilvNode* uri = lilv_new_uri (world, argv[1]);
    const LilvPlugin* plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), uri);
    if (plugin == nullptr)
        return fail ("plug-in not found on LV2_PATH");

    LilvNode* x11Class = lilv_new_uri (world, LV2_UI__X11UI);
    const LilvUI* ui = nullptr;
    LilvUIs* uis = lilv_plugin_get_uis (plugin);
    LILV_FOREACH (uis, i, uis)
    if (lilv_ui_is_a (lilv_uis_get (uis, i), x11Class))
        ui = lilv_uis_get (uis, i);
    if (ui == nullptr)
        return fail ("the plug-in has no X11 UI");

    UridMap urids;
    LV2_URID_Map map { &urids, UridMap::map };
    const float sampleRate = 48000.0f;
    const int32_t blockLength = 512;
    const LV2_Options_Option options[] {
        { LV2_OPTIONS_INSTANCE, 0, map.map (&urids, LV2_PARAMETERS__sampleRate), sizeof (float), map.map (&urids, LV2_ATOM__Float), &sampleRate },
        { LV2_OPTIONS_INSTANCE, 0, map.map (&urids, LV2_BUF_SIZE__minBlockLength), sizeof (int32_t), map.map (&urids, LV2_ATOM__Int), &blockLength },
        { LV2_OPTIONS_INSTANCE, 0, map.map (&urids, LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t), map.map (&urids, LV2_ATOM__Int), &blockLength },
        { LV2_OPTIONS_INSTANCE, 0, map.map (&urids, LV2_BUF_SIZE__nominalBlockLength), sizeof (int32_t), map.map (&urids, LV2_ATOM__Int), &blockLength },
        { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr },
    };
    // Nothing is scheduled while a window opens; a request would be refused.
    LV2_Worker_Schedule schedule { nullptr, [] (LV2_Worker_Schedule_Handle, uint32_t, const void*) { return LV2_WORKER_ERR_NO_SPACE; } };
    const LV2_Feature mapFeature { LV2_URID__map, &map };
    const LV2_Feature optionsFeature { LV2_OPTIONS__options, const_cast<LV2_Options_Option*> (options) };
    const LV2_Feature boundedFeature { LV2_BUF_SIZE__boundedBlockLength, nullptr };
    const LV2_Feature scheduleFeature { LV2_WORKER__schedule, &schedule };
    const LV2_Feature* pluginFeatures[] { &mapFeature, &optionsFeature, &boundedFeature, &scheduleFeature, nullptr };

    CALLGRIND_ZERO_STATS;
    const auto cpu0 = cpuSeconds();
    const auto wall0 = wallSeconds();

    LilvInstance* instance = lilv_plugin_instantiate (plugin, sampleRate, pluginFeatures);
    if (instance == nullptr)
        return fail ("the plug-in did not instantiate");

    CALLGRIND_DUMP_STATS_AT ("instantiate");
    const auto cpu1 = cpuSeconds();
    const auto wall1 = wallSeconds();

    char* binary = lilv_file_uri_parse (lilv_node_as_uri (lilv_ui_get_binary_uri (ui)), nullptr);
    char* bundle = lilv_file_uri_parse (lilv_node_as_uri (lilv_ui_get_bundle_uri (ui)), nullptr);
    void* library = dlopen (binary, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
        return fail (dlerror());
    const auto descriptorAt = reinterpret_cast<LV2UI_DescriptorFunction> (dlsym (library, "lv2ui_descriptor"));
    const LV2UI_Descriptor* descriptor = nullptr;
    for (uint32_t i = 0; descriptorAt != nullptr && (descriptor = descriptorAt (i)) != nullptr; ++i)
        if (std::strcmp (descriptor->URI, lilv_node_as_uri (lilv_ui_get_uri (ui))) == 0)
            break;
    if (descriptor == nullptr)
        return fail ("the UI binary does not describe its UI");

    LV2UI_Resize resize { &host, HostWindow::resize };
    const LV2_Feature parentFeature { LV2_UI__parent, reinterpret_cast<void*> (host.window) };
    const LV2_Feature instanceFeature { LV2_INSTANCE_ACCESS_URI, lilv_instance_get_handle (instance) };
    const LV2_Feature idleFeature { LV2_UI__idleInterface, nullptr };
    const LV2_Feature resizeFeature { LV2_UI__resize, &resize };
    const LV2_Feature* uiFeatures[] { &mapFeature, &parentFeature, &instanceFeature, &idleFeature, &resizeFeature, nullptr };

    LV2UI_Widget widget = nullptr;
    int controller = 0;
    LV2UI_Handle handle = descriptor->instantiate (
        descriptor, argv[1], bundle, [] (LV2UI_Controller, uint32_t, uint32_t, uint32_t, const void*) {},
        &controller, &widget, uiFeatures);
    if (handle == nullptr)
        return fail ("the UI did not instantiate");

    const auto* idle = descriptor->extension_data != nullptr
                           ? static_cast<const LV2UI_Idle_Interface*> (descriptor->extension_data (LV2_UI__idleInterface))
                           : nullptr;

    while (! host.uiHasPainted())
    {
        if (wallSeconds() - wall1 > timeoutSeconds * (RUNNING_ON_VALGRIND ? 50 : 1))
            return fail ("the UI did not paint its window");

        if (idle != nullptr)
            idle->idle (handle);

        while (XPending (host.display) > 0)
        {
            XEvent event;
            XNextEvent (host.display, &event);
        }

        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }

    CALLGRIND_DUMP_STATS_AT ("open");
    const auto cpu2 = cpuSeconds();
    const auto wall2 = wallSeconds();

    std::printf ("instantiate_cpu_ms %.1f instantiate_wall_ms %.1f open_cpu_ms %.1f open_wall_ms %.1f\n",
                 (cpu1 - cpu0) * 1000.0, (wall1 - wall0) * 1000.0, (cpu2 - cpu1) * 1000.0, (wall2 - wall1) * 1000.0);
    std::fflush (stdout);

    descriptor->cleanup (handle);
    lilv_instance_free (instance);
    lilv_free (binary);
    lilv_free (bundle);
    lilv_uis_free (uis);
    lilv_node_free (x11Class);
    lilv_node_free (uri);
    lilv_world_free (world);
    XDestroyWindow (host.display, host.window);
    XCloseDisplay (host.display);
    return 0;
}
