package dorvan.kelto;

import java.io.File;
import java.net.URISyntaxException;

/**
 * Loads a native library of this package family: first the file beside the
 * jar (or class directory) these classes came from, where the build puts it,
 * then by name through {@code java.library.path}.
 */
public final class NativeLibraries {
    private NativeLibraries() {
    }

    public static void load(String name) {
        File beside = besideClasses(System.mapLibraryName(name));
        if (beside != null && beside.isFile()) {
            System.load(beside.getAbsolutePath());
        } else {
            System.loadLibrary(name);
        }
    }

    private static File besideClasses(String fileName) {
        try {
            File origin = new File(NativeLibraries.class.getProtectionDomain().getCodeSource().getLocation().toURI());
            File directory = origin.isDirectory() ? origin : origin.getParentFile();
            return directory == null ? null : new File(directory, fileName);
        } catch (URISyntaxException | SecurityException | NullPointerException e) {
            return null;
        }
    }
}
