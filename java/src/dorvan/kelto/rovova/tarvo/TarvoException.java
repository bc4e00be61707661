package dorvan.kelto.rovova.tarvo;

import java.io.IOException;

/** A source that cannot be opened or read; the library's reason is on the standard error stream. */
public class TarvoException extends IOException {
    private static final long serialVersionUID = 1L;

    public TarvoException(String message) {
        super(message);
    }
}
