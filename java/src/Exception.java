/**
 * The exception the native libraries raise for failures of their own (a
 * missing field, a byte array too short for the frame, a null argument). The
 * native code finds it by its bare name "Exception", so it lives in the
 * unnamed package; Java code in a package catches it as a
 * {@link RuntimeException}.
 */
public class Exception extends RuntimeException {
    private static final long serialVersionUID = 1L;

    public Exception(String message) {
        super(message);
    }
}
