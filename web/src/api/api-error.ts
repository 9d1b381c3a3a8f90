// A failed web-API call: the answer's HTTP status (503 when no API is configured, 0 when no
// answer came) and the text that views show.
export class ApiError extends Error {
  readonly status: number;

  constructor(status: number, message: string) {
    super(message);
    this.name = "ApiError";
    this.status = status;
  }
}

// Views show an error object's message; anything else (a native command's plain text, say)
// gets the view's own fallback.
export function messageOf(error: unknown, fallback: string): string {
  return error instanceof Error && error.message !== "" ? error.message : fallback;
}
