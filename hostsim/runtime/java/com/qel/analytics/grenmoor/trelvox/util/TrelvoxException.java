// Stand-in: the exception of the score method.
package com.qel.analytics.grenmoor.trelvox.util;

public class TrelvoxException extends Exception {
    public TrelvoxException(String message) {
        super(message);
    }
}
