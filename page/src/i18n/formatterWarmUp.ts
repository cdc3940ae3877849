// The body of a worker the start-up script starts: the locale data a first formatter loads is the
// whole process's, so building formatters here, beside the main thread still compiling the page,
// leaves the page's first formatters little to do.
import { warmFormatters } from './locale'

warmFormatters()
close()
